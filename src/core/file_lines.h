#pragma once
// Replacing a whole text file so that a power cut or a full disk leaves
// either the old file or the new one, never a mixture.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vorlin {

// True when the file holds exactly these lines.
bool fileHolds(Platform& platform, const std::string& name, const std::vector<std::string>& lines);

// Writes the lines to temporaryName through handle, reads them back (a write
// error such as a full disk is not reported line by line) and renames the
// file over name. On any failure the temporary file is deleted, name is left
// as it was, and false is returned. handle is 0 afterwards.
bool replaceFileLines(Platform& platform, int& handle, const std::string& name,
                      const std::string& temporaryName, const std::vector<std::string>& lines);

}  // namespace vorlin
