#pragma once
#include "core/panel_state.h"

namespace vorlin {

// Reads vor-lin.cfg lines 1..8 by position ("cfgnf" when it is missing).
void readConfiguration(PanelState& s);

}  // namespace vorlin
