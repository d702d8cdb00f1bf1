#pragma once
// The large status text of the main window.
#include <string>
#include <string_view>

#include "core/panel_state.h"

namespace vorlin {

// The frequency text of eleven digits of hertz: "00014074000" gives
// "   14.074000" (MHz, ".", six digits, leading zeros as blanks).
std::string frequencyTextOf(std::string_view elevenDigits);

void showFrequencies(PanelState& s);
void showSMeter(PanelState& s);
void showMode(PanelState& s);
void showFunctions(PanelState& s);

}  // namespace vorlin
