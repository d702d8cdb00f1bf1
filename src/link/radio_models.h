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
    // The FM deviation menu entry (021) answers MP and takes a value.
    bool setsFmDeviation;
    // "BG" answers with an "R" or "T" after the bars, and in CW with the
    // tuning aid on gives the tuning aid (00-09) instead of S units.
    bool bargraphTellsRxTx;

    // Requested power in whole watts without an amplifier: the top on
    // 80-20 m (and 17 m, which the reference does not name), and on 160 m
    // and 15-6 m. With a KPA3 or KXPA100 the top is kAmplifierTopWatts.
    int powerTopWatts;
    int powerTopOuterBandsWatts;
    // The AF gain's useful top: the K3's full scale, the level past which
    // the KX radios' gain does nothing more.
    int afGainTop;

    // Bands the radio covers (bandIndex 1 160 m to 11 6 m) and the highest
    // whole MHz a typed frequency may have.
    int lowestBand;
    int highestBand;
    int topMhz;
};

// PC's top with an amplifier (KPA3, KXPA100) fitted and enabled.
constexpr int kAmplifierTopWatts = 110;

// The record for radioModel (kModelK3, kModelKx2, kModelKx3). A radio that did
// not say which it is gets a record without switches.
const RadioModel& radioModelFacts(int radioModel);

inline const RadioModel& modelOf(const PanelState& s) {
    return radioModelFacts(s.radioModel);
}

// Whether "BG" now gives the K3's CW tuning aid instead of S units.
inline bool showsTuningAid(const PanelState& s) {
    return s.cwTuningAidOn == 1 && s.modeCode == kModeCw && modelOf(s).bargraphTellsRxTx;
}

// The highest power the radio takes on the current band with what it has fitted.
int powerTopOf(const PanelState& s);

}  // namespace vorlin
