#include "display/status_window.h"

namespace vorlin {

void showFrequencies(PanelState& s) { (void)s; }

void showSMeter(PanelState& s) { (void)s; }

void showMode(PanelState& s) { (void)s; }

void showFunctions(PanelState& s) { (void)s; }

}  // namespace vorlin
