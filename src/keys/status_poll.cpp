/*
 * Neither function touches the panel state; returning true continues the key chain.
 */
#include "keys/status_poll.h"

namespace vorlin {

void pollTick(PanelState& s) { (void)s; }

bool meterKey(PanelState& s) {
    (void)s;
    return true;
}

}  // namespace vorlin
