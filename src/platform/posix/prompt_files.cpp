#include "platform/posix/prompt_files.h"

#include <unistd.h>

#include <climits>

#include "platform/posix/prompt_sound.h"

#ifndef VORLIN_VOICE_FROM_BINDIR
#define VORLIN_VOICE_FROM_BINDIR "../share/vorlin/wave"
#endif

namespace vorlin::posix {

std::string programFolder() {
    static const std::string folder = [] {
        char self[PATH_MAX];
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

std::string installedVoiceFolder() {
    const std::string folder = programFolder();
    return folder.empty() ? folder : folder + "/" + VORLIN_VOICE_FROM_BINDIR;
}

std::string resolvePromptFile(const std::string& path, const std::string& installedFolder) {
    std::string file = PromptSound::resolve(path);
    if (!file.empty() || installedFolder.empty()) {
        return file;
    }
    const std::string name = PromptSound::promptNameOf(path);
    if (name.empty()) {
        return {};
    }
    return PromptSound::resolve(installedFolder + "/" + name);
}

std::string resolvePromptFile(const std::string& path) {
    return resolvePromptFile(path, installedVoiceFolder());
}

}  // namespace vorlin::posix
