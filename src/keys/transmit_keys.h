#pragma once
// Space (transmit), T (tune) and K (keyer mode), and the way out of keyer mode.
#include "core/panel_state.h"

namespace vorlin {

// Space: transmit on or off.
void transmitKey(PanelState& s);
// T: with a tuner, the radio's antenna tuner tune, waited for until the
// radio stops transmitting by itself; without one, the radio's TUNE carrier
// on, and off at the next T. The chain goes on.
void tuneKey(PanelState& s);
// At quit: a TUNE carrier still on is ended.
void endTuneOnQuit(PanelState& s);
// Keyer mode left without a word on a way out of the program: the power
// from before K (keyer mode holds the radio at 0 W), then the mode.
void restoreKeyerPower(PanelState& s);
// K: keyer mode (CW at zero power) and the keyer speed spoken.
void keyerKey(PanelState& s);
// Any key but K, Up and Down in Keyer: mode and power restored. The key is
// then handled as usual.
void leaveKeyer(PanelState& s);

}  // namespace vorlin
