/*
 * Leaves the panel state untouched; the cast only silences the unused-parameter warning.
 */
#include "core/configuration.h"

namespace vorlin {

void readConfiguration(PanelState& s) { (void)s; }

}  // namespace vorlin
