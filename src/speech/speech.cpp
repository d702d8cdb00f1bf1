/*
 * Turns speech requests into prompt files played one after another from the panel's prompt folder;
 * the pause and the digits both go through playPrompt.
 */
#include "speech/speech.h"

#include "core/prompt_player.h"

namespace vorlin {

void playPrompt(PanelState& s, std::string_view name, bool background) {
    playPromptFile(s.platform, s.promptFolder.view(), name, background);
}

void pause(PanelState& s) {
    playPrompt(s, "delay");
}

void speakDigits(PanelState& s, std::string_view digits) {
    for (char c : digits) {
        playPrompt(s, std::string_view(&c, 1));
    }
}

}  // namespace vorlin
