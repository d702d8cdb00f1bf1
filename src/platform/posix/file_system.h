#pragma once
// Deleting and replacing files, and the local date and time.
#include <string>

namespace vorlin::posix {

bool removeFile(const std::string& name);
// Replaces `to` by `from` in one step (rename(2)), with the content of
// `from` and then the new name flushed to disk.
bool replaceFile(const std::string& from, const std::string& to);

// "dd-MM-yyyy" and "HH:mm:ss", local time.
std::string localDate();
std::string localTime();

}  // namespace vorlin::posix
