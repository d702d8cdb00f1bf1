#pragma once
// Keys that move between bands and memories: B and the band picks that
// follow it (minus, X, U), V (split or repeater offset), C and G (channel
// store and recall), and U stepping through the stored channels.
#include "core/panel_state.h"

namespace vorlin {

// B: opens band selection, remembers the band being left, ends split.
void bandKey(PanelState& s);
// Minus in Band: 6 m, after storing the band being left (refused on a KX2).
void bandMinusKey(PanelState& s);
// X in Band: 6 m, without storing and on every model.
void bandXKey(PanelState& s);
// U in Band: the general-coverage record.
void bandUKey(PanelState& s);
// V: split on or off, or the repeater offset in FM narrow. Returns true
// when the key chain goes on (and resends the frequency).
bool splitKey(PanelState& s);
// C and G: the next digit stores or recalls a channel.
void channelStoreKey(PanelState& s);
void channelRecallKey(PanelState& s);
// U right after a channel recall: recalls the next stored channel.
void nextChannelKey(PanelState& s);

}  // namespace vorlin
