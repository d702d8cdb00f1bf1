#pragma once
// Values of the radio's state spoken as phrases.
#include "core/panel_state.h"

namespace vorlin {

void speakFrequency(PanelState& s);
void speakMode(PanelState& s);
void speakFilterWidth(PanelState& s);
void speakPower(PanelState& s);
void speakBand(PanelState& s);
void speakSwr(PanelState& s);
void speakSMeter(PanelState& s);

}  // namespace vorlin
