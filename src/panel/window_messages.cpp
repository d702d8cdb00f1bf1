/*
 * Hands key messages to the key handlers and timer ticks to the radio poll. Closing only clears
 * the running flag, which ends the loop in runPanel.
 */
#include "panel/window_messages.h"

#include "keys/key_dispatch.h"
#include "keys/transmit_keys.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "panel/status_poll.h"

namespace vorlin {

int handleMainWindowMessage(PanelState& s, int message, int parameter) {
    switch (message) {
        case kWmClose:
            // Closing the window leaves the radio as Q does.
            if (s.running != 0) {
                // Skipped once running is 0, so a repeated close does nothing to the radio.
                leaveRadioAsFound(s);
            }
            s.running = 0;
            break;
        case kWmKeyDown:
            keyDown(s, parameter);
            break;
        case kWmKeyUp:
            keyUp(s, parameter);
            break;
        case kWmTimer:
            pollTick(s);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace vorlin
