#pragma once
#include "core/panel_state.h"

namespace vorlin {

void stepUp(PanelState& s);
void stepDown(PanelState& s);
void setRfGain(PanelState& s);
void setFilterWidth(PanelState& s);

}  // namespace vorlin
