#pragma once
#include "core/panel_state.h"

namespace vorlin {

void stepUp(PanelState& s);
void stepDown(PanelState& s);
void setRfGain(PanelState& s);
void setFilterWidth(PanelState& s);
// Sends powerLevel and takes the power the radio then reports, which may be
// lower: each radio clamps or refuses what lies above its own top.
void sendPower(PanelState& s);

}  // namespace vorlin
