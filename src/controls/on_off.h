#pragma once
#include <optional>

#include "core/panel_state.h"

namespace vorlin {

// The icon byte of the radio's display read ("DS"; the noise reduction,
// notch and, on the K3, CW tuning aid bits need the extended mode), or
// nothing when the radio did not answer. Notes the K3's tuning aid state.
// waitedMs, when given, gets how long the read waited.
std::optional<int> askDisplayIcons(PanelState& s, int* waitedMs = nullptr);

void togglePreamp(PanelState& s);
void toggleAttenuator(PanelState& s);
void toggleNoiseBlanker(PanelState& s);
void toggleNoiseReduction(PanelState& s);
void toggleApfNotch(PanelState& s);

}  // namespace vorlin
