#pragma once
// Keys that choose the mode and open the adjustment modes (filter width,
// power, RF and AF gain, noise-blanker level), the audio peak filter,
// monitor and antenna tuner keys, the options read-out and Extended.
#include "core/panel_state.h"

namespace vorlin {

// M: the next operating mode (FM narrow only on 10 m, 6 m and elsewhere).
void modeKey(PanelState& s);
// X: Extended on or off.
void extendedKey(PanelState& s);
// Any key reaching the Extended row: M swaps FM narrow and FM; the mode is
// spoken and shown, and Extended ends.
void extendedRow(PanelState& s);
// W: reads and speaks the filter width; Up and Down then change it.
void filterWidthKey(PanelState& s);
// P: speaks the power; Up and Down then change it.
void powerKey(PanelState& s);
// R and A: RF gain and AF gain for Up and Down.
void rfGainKey(PanelState& s);
void afGainKey(PanelState& s);
// L: the noise-blanker level, while the noise blanker is on.
void nbLevelKey(PanelState& s);
// F6: audio peak filter in CW (not on a KX2). Returns true when it switched
// (the chain goes on), false when it did nothing.
bool audioPeakFilterKey(PanelState& s);
// F9: monitor on or off.
void monitorKey(PanelState& s);
// F12: antenna tuner automatic or bypassed.
void tunerKey(PanelState& s);
// O: speaks the functions that are on, and the tuner.
void optionsKey(PanelState& s);
// S: speaks the SWR while tuning or transmitting (returns false: stop the
// key chain), else the S-meter (returns true: continue).
bool meterKey(PanelState& s);

}  // namespace vorlin
