#include "controls/repeater.h"

namespace vorlin {

void setRepeaterOffset(PanelState& s) { (void)s; }

void readIconStatus(PanelState& s) { (void)s; }

}  // namespace vorlin
