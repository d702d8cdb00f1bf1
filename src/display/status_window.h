#pragma once
// The large status text of the main window.
#include <string>
#include <string_view>

#include "core/panel_state.h"

namespace vorlin {

void showFrequencies(PanelState& s);
void showSMeter(PanelState& s);
void showMode(PanelState& s);
void showFunctions(PanelState& s);

}  // namespace vorlin
