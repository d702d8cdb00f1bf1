/*
 * Leaves the state record as it was and sends nothing.
 */
#include "core/identification.h"

namespace vorlin {

void identifyRadio(PanelState& s) { (void)s; }

}  // namespace vorlin
