#include "controls/recall.h"

namespace vorlin {

void recallBandRecord(PanelState& s) { (void)s; }

void handleDigitKey(PanelState& s) { (void)s; }

}  // namespace vorlin
