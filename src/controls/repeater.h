/*
 * Steps the repeater offset switch, checking the offset icons beforehand.
 */
#pragma once
#include "core/panel_state.h"

namespace vorlin {

void setRepeaterOffset(PanelState& s);
void readIconStatus(PanelState& s);

}  // namespace vorlin
