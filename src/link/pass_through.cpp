/*
 * Both functions leave the state untouched; the casts silence unused-parameter warnings.
 */
#include "link/pass_through.h"

namespace vorlin {

void openPassThrough(PanelState& s) { (void)s; }

void relayPassThrough(PanelState& s) { (void)s; }

}  // namespace vorlin
