#pragma once
// Prompts on the panel: playPrompt, the "delay" pause, digits spoken one by one.
#include <string_view>

#include "core/panel_state.h"

namespace vorlin {

void playPrompt(PanelState& s, std::string_view name, bool background = false);
// The standard wait for a radio answer: plays "delay".
void pause(PanelState& s);
// Each character of digits as a prompt of its own ("1", "4" for "14").
void speakDigits(PanelState& s, std::string_view digits);

}  // namespace vorlin
