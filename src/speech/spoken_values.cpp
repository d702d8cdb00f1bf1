#include "speech/spoken_values.h"

namespace vorlin {

void speakFrequency(PanelState& s) { (void)s; }

void speakMode(PanelState& s) { (void)s; }

void speakFilterWidth(PanelState& s) { (void)s; }

void speakPower(PanelState& s) { (void)s; }

void speakBand(PanelState& s) { (void)s; }

void speakSwr(PanelState& s) { (void)s; }

void speakSMeter(PanelState& s) { (void)s; }

}  // namespace vorlin
