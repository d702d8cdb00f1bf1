#pragma once
// What differs between the K3, KX2 and KX3, one record a model, from the
// radios' programmer's reference (switch tables, menu list, band coverage).
// Code asks the record of the radio that answered "OM" and never compares
// the model itself. A function a model lacks is an empty field: the caller
// must handle it, so a missing case cannot fall back to another model's
// switch, which on these radios may key the transmitter or change a setting.
#include <string_view>

#include "core/panel_state.h"

namespace vorlin {

struct RadioModel {
    // Extended command mode around switch presses and display reads.
    std::string_view extendedModeOn;
    std::string_view extendedModeOff;

    // Front-panel switches ("SWT" tap, "SWH" hold and the switch number).
    std::string_view noiseReductionSwitch;
    std::string_view notchSwitch;
    // Keys a carrier at tune power that stays on until it is ended (TUNE).
    std::string_view tuneCarrierSwitch;
    // Starts an antenna tuner tune: the radio transmits while the tuner
    // tunes and stops by itself.
    std::string_view atuTuneSwitch;
    // CW spot tone.
    std::string_view spotSwitch;
    // Steps the repeater offset (the ALT function).
    std::string_view repeaterOffsetSwitch;

    // "DS" shows the noise reduction and notch icons, so a press can be confirmed.
    bool readsDisplay;
    // In CW the notch switch runs the audio peak filter instead.
    bool notchIsApfInCw;
    bool hasFm;

    // Bands the radio covers (bandIndex 1 160 m to 11 6 m) and the highest
    // whole MHz a typed frequency may have.
    int lowestBand;
    int highestBand;
    int topMhz;
};

// The record for radioModel (kModelK3, kModelKx2, kModelKx3). A radio that did
// not say which it is gets a record without switches.
const RadioModel& radioModelFacts(int radioModel);

inline const RadioModel& modelOf(const PanelState& s) {
    return radioModelFacts(s.radioModel);
}

}  // namespace vorlin
