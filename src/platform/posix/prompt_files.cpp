/*
 * Turns a prompt path into the file to play, trying the path as given before the installed voice.
 * The installed folder is derived from the program's own location. An empty string means "not
 * found" at each stage and is passed on to the caller.
 */
#include "platform/posix/prompt_files.h"

#include <unistd.h>

#include <climits>

#include "platform/posix/prompt_sound.h"
#include "platform/spoken_words.h"

#ifndef VORLIN_VOICE_FROM_BINDIR
#define VORLIN_VOICE_FROM_BINDIR "../share/vorlin/wave"
#endif

namespace vorlin::posix {

std::string programFolder() {
    // Worked out once, on the first call; a failure is kept too.
    static const std::string folder = [] {
        char self[PATH_MAX];
        // readlink writes no terminating zero, so the string is built from the returned length.
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0) {
            return std::string();
        }
        std::string program(self, static_cast<std::size_t>(length));
        const std::size_t cut = program.find_last_of('/');
        if (cut == std::string::npos) {
            return std::string();
        }
        return program.substr(0, cut);
    }();
    return folder;
}

std::string installedVoiceFolder(std::string_view language) {
    const std::string folder = programFolder();
    if (folder.empty()) {
        return folder;
    }
    // A program in /opt/bin gives /opt/bin/../share/vorlin/wave; for "de" the last part is cut,
    // giving /opt/bin/../share/vorlin/voices/de.
    const std::string english = folder + "/" + VORLIN_VOICE_FROM_BINDIR;
    if (language == "en") {
        return english;
    }
    // The other languages beside it: share/vorlin/voices/LANG.
    return english.substr(0, english.find_last_of('/')) + "/voices/" + std::string(language);
}

std::string resolvePromptFile(const std::string& path, const std::string& installedFolder) {
    std::string file = PromptSound::resolve(path);
    if (!file.empty() || installedFolder.empty()) {
        return file;
    }
    // Only the last part carries over: "wave\\point" is looked up as "point" in installedFolder,
    // where resolve adds ".wav" and accepts other letter case.
    const std::string name = PromptSound::promptNameOf(path);
    if (name.empty()) {
        return {};
    }
    return PromptSound::resolve(installedFolder + "/" + name);
}

std::string resolvePromptFile(const std::string& path) {
    return resolvePromptFile(path, installedVoiceFolder(spokenLanguage()));
}

}  // namespace vorlin::posix
