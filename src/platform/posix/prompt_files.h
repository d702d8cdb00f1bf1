#pragma once
// Where a prompt's recording is found: the working folder's wave/ first, so
// that a user's own recordings win, then, prompt by prompt, the recordings
// installed with the program.
#include <string>
#include <string_view>

namespace vorlin::posix {

// The folder of the running program's own file; empty when it cannot be found.
std::string programFolder();

// The installed voice of a language, in the prefix the running program is
// installed in, found from the program's own file (so a moved installation
// still finds its voice): share/vorlin/wave for English, where it always was,
// share/vorlin/voices/LANG for the others; empty when the program's file
// cannot be found.
std::string installedVoiceFolder(std::string_view language);

// The file that plays for a prompt path ("wave\\point"): the recording in
// the path's own folder (PromptSound::resolve), else the one of that name in
// installedFolder (the second form: the installed voice of the spoken
// language). Empty text when there is neither.
std::string resolvePromptFile(const std::string& path, const std::string& installedFolder);
std::string resolvePromptFile(const std::string& path);

}  // namespace vorlin::posix
