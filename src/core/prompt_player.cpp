#include "core/prompt_player.h"

namespace vorlin {

bool isSafePromptName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos) {
        return false;
    }
    // A blank or a lone "." names no recording.
    bool hasLetterOrDigit = false;
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 32) {
            return false;
        }
        if (c != ' ' && c != '.') {
            hasLetterOrDigit = true;
        }
    }
    return hasLetterOrDigit;
}

std::string promptPath(std::string_view folder, std::string_view name) {
    // The name stays as the program asked for it; the platform adds ".wav"
    // when it has no extension and matches it without regard to case.
    std::string path(folder);
    path.append(name);
    return path;
}

void playPromptFile(Platform& platform, std::string_view folder, std::string_view name, bool background) {
    if (!isSafePromptName(name)) {
        return;
    }
    platform.playWave(promptPath(folder, name), background);
}

}  // namespace vorlin
