#include "panel/window_messages.h"

#include "keys/key_dispatch.h"
#include "panel/status_poll.h"

namespace vorlin {

int handleMainWindowMessage(PanelState& s, int message, int parameter) {
    switch (message) {
        case kWmClose:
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
