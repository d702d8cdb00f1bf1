#include "controls/steps.h"

namespace vorlin {

void stepUp(PanelState& s) { (void)s; }

void stepDown(PanelState& s) { (void)s; }

void setRfGain(PanelState& s) { (void)s; }

void setFilterWidth(PanelState& s) { (void)s; }

}  // namespace vorlin
