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
            s.running = 0;
            // Closing the window must not leave the radio transmitting.
            endTuneOnQuit(s);
            if (s.transmitState > 0) {
                s.transmitState = 0;
                sendCommand(s, radio::kReceive);
            }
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
