#pragma once
#include "core/panel_state.h"

namespace vorlin {

// Start-up read-out: help text, debug log, start state, band memory, radio
// port, model announcement, main settings, pass-through port.
void identifyRadio(PanelState& s);

}  // namespace vorlin
