/*
 * Puts stored band records into effect and routes digit keys by input mode.
 */
#pragma once
#include "core/panel_state.h"

namespace vorlin {

void recallBandRecord(PanelState& s);
void handleDigitKey(PanelState& s);

}  // namespace vorlin
