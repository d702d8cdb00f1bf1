#pragma once
#include "core/panel_state.h"

namespace vorlin {

// One step of the 50 ms polling cycle.
void pollTick(PanelState& s);

}  // namespace vorlin
