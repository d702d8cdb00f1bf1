#include "controls/on_off.h"

namespace vorlin {

void togglePreamp(PanelState& s) { (void)s; }

void toggleAttenuator(PanelState& s) { (void)s; }

void toggleNoiseBlanker(PanelState& s) { (void)s; }

void toggleNoiseReduction(PanelState& s) { (void)s; }

void toggleApfNotch(PanelState& s) { (void)s; }

}  // namespace vorlin
