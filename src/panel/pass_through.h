#pragma once
// The second serial port through which other station software works the
// radio: opened at the end of the identification, then shared with the
// radio's port by the link (link/shared_line.h), whose notes the panel
// follows on each tick.
#include "core/panel_state.h"
#include "link/shared_line.h"

namespace vorlin {

// Opens relayPort at baudRate ("vrnf" when it cannot), reads return at once,
// 8 bits, no parity, two stop bits.
void openPassThrough(PanelState& s);
// Shares the radio's port with the pass-through port, when that opened.
void startSharing(PanelState& s, SharedLine& line);
// Takes in what the other program did: its traffic into the debug log, a
// mode it set into the mode display (without sending it again), and the
// radio's answer to its VFO A query into the frequency display.
void followOtherProgram(PanelState& s, SharedLine& line);

}  // namespace vorlin
