#pragma once
// Plays one recording of the prompt folder by its prompt name. Shared by the
// panel and the port finder.
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vorlin {

// A prompt name names a file inside the prompt folder only: empty names and
// names with "/", "\" or ".." play nothing (names can come from radio replies).
bool isSafePromptName(std::string_view name);
// folder + name; the platform adds ".wav" when the name has no extension.
std::string promptPath(std::string_view folder, std::string_view name);
void playPromptFile(Platform& platform, std::string_view folder, std::string_view name,
                    bool background = false);

}  // namespace vorlin
