/*
 * Builds the panel's state record around the given platform and returns 0.
 */
#include "core/program.h"

#include "core/panel_state.h"

namespace vorlin {

int runPanel(Platform& platform) {
    PanelState s{platform};
    (void)s;
    return 0;
}

}  // namespace vorlin
