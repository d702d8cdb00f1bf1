#pragma once
#include "core/panel_state.h"

namespace vorlin {

// Handler of the main window: close request, key down, key up, timer tick.
int handleMainWindowMessage(PanelState& s, int message, int parameter);

}  // namespace vorlin
