#pragma once
#include "core/panel_state.h"

namespace vorlin {

// One key down through the key chain: the held-key and connection guards,
// then the row of the key table that owns the key.
void keyDown(PanelState& s, int virtualKey);
// One key up: only the held key's own release ends the hold.
void keyUp(PanelState& s, int virtualKey);
// Every way out of the program (Q, the window closed, the session's end, a
// close signal): a selected menu entry left, keyer mode's power restored, a
// carrier ended, the FM deviation menu given back the operator's own value,
// and receive.
void leaveRadioAsFound(PanelState& s);

}  // namespace vorlin
