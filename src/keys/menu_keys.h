#pragma once
// The radio's menu by number: N (or slash), three digits, Enter; then Enter
// alone reads the value, or three digits and Enter set it.
#include "core/panel_state.h"

namespace vorlin {

// N or slash: a menu number is to be typed ("mn").
void menuNumberKey(PanelState& s);
// Enter after the menu number: selects the menu on the radio ("mp").
void menuNumberEnter(PanelState& s);
// Enter after the menu value: reads or sets the value, then leaves the menu.
void menuValueEnter(PanelState& s);
// Leaves the radio's menu ("MN255", or "DB00" for the entries from 200 on).
void leaveMenu(PanelState& s);

}  // namespace vorlin
