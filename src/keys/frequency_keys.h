#pragma once
// Keys that set and tell the operating frequency: typed entry (E, digits,
// point, Enter), Z, F, and the step section at the end of the key chain.
#include "core/panel_state.h"

namespace vorlin {

// The frequency command "FA" and eleven digits of frequencyHz. A frequency
// with no eleven-digit form (negative, or too large) is not sent: "invalid".
void sendFrequencyCommand(PanelState& s);

// E: ends split, arms a new entry ("EF"). The chain continues.
void startFrequencyEntry(PanelState& s);
// The decimal point of an entry: picks the band of the MHz typed ("point").
void entryPointKey(PanelState& s);
// Enter with an entry: tunes the typed frequency ("ok") or says "invalid".
void enterTypedFrequency(PanelState& s);
// Z: spot in CW, else round to a whole kilohertz.
void zeroKey(PanelState& s);
// F: speaks the frequency; in Extended the transmit or VFO A frequency.
void frequencyReadout(PanelState& s);
// The end of the key chain: applies the step keys (plus, minus, Page Up,
// Page Down, Right, Left) and resends the frequency; the FM squelch on
// Right and Left in FM narrow. Acts only in Idle and FilterWidth.
void frequencyStepSection(PanelState& s);

}  // namespace vorlin
