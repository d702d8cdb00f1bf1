#pragma once
#include "core/panel_state.h"

namespace vorlin {

void togglePreamp(PanelState& s);
void toggleAttenuator(PanelState& s);
void toggleNoiseBlanker(PanelState& s);
void toggleNoiseReduction(PanelState& s);
void toggleApfNotch(PanelState& s);

}  // namespace vorlin
