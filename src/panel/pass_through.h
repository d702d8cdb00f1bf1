#pragma once
// The second serial port through which other station software works the radio.
#include "core/panel_state.h"

namespace vorlin {

// Opens relayPort at baudRate ("vrnf" when it cannot), reads return at once,
// 8 bits, no parity, two stop bits.
void openPassThrough(PanelState& s);
// One pass: forwards at most one complete command and its answer.
void relayPassThrough(PanelState& s);

}  // namespace vorlin
