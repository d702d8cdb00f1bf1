#pragma once
// debug.dat: every command, reply, key and pass-through exchange, one record a line.
#include <string_view>

#include "core/panel_state.h"

namespace vorlin {

void openDebugLog(PanelState& s);
// Writes tag and text (cut at 255 characters) as one line when debugEnabled is 1.
void writeDebugRecord(PanelState& s, std::string_view tag, std::string_view text);
void closeDebugLog(PanelState& s);

}  // namespace vorlin
