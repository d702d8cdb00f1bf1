#pragma once
#include "core/panel_state.h"

namespace vorlin {

// One step of the 50 ms polling cycle.
void pollTick(PanelState& s);
// The S key: speaks SWR while tuning or transmitting (returns false: stop the
// key chain), else the S-meter (returns true: continue).
bool meterKey(PanelState& s);

}  // namespace vorlin
