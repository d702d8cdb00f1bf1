#include "link/radio_models.h"

namespace vorlin {

namespace {

// Switch numbers from the reference's switch tables. The K3's SWH19 (tuner
// between automatic and bypass) is left out on purpose: nothing the panel
// does wants it.
constexpr RadioModel kK3{
    .extendedModeOn = "K31",
    .extendedModeOff = "K30",
    .noiseReductionSwitch = "SWT34",
    .notchSwitch = "SWT32",
    .tuneCarrierSwitch = "SWH16",
    .atuTuneSwitch = "SWT19",
    .spotSwitch = "SWT42",
    .repeaterOffsetSwitch = "SWH17",
    .readsDisplay = true,
    .notchIsApfInCw = false,
    .hasFm = true,
    .setsFmDeviation = false,
    .bargraphTellsRxTx = true,
    .powerTopWatts = 12,
    .powerTopOuterBandsWatts = 12,
    .afGainTop = 250,
    .lowestBand = 1,
    .highestBand = 11,
    .topMhz = 54,
};

// The KX2: no FM, no 160 m and 6 m, no CAT spot switch and no offset
// switch (its SWH18 is SPLIT); its display read shows no icons the panel uses.
// Its extended reporting is "K31" as on the K3 and KX3 ("K21" only changes
// how data modes are reported).
constexpr RadioModel kKx2{
    .extendedModeOn = "K31",
    .extendedModeOff = "K30",
    .noiseReductionSwitch = "SWH19",
    .notchSwitch = "SWH27",
    .tuneCarrierSwitch = "SWH16",
    .atuTuneSwitch = "SWT20",
    .spotSwitch = "",
    .repeaterOffsetSwitch = "",
    .readsDisplay = false,
    .notchIsApfInCw = true,
    .hasFm = false,
    .setsFmDeviation = false,
    .bargraphTellsRxTx = false,
    .powerTopWatts = 12,
    .powerTopOuterBandsWatts = 15,
    .afGainTop = 60,
    .lowestBand = 2,
    .highestBand = 10,
    .topMhz = 32,
};

constexpr RadioModel kKx3{
    .extendedModeOn = "K31",
    .extendedModeOff = "K30",
    .noiseReductionSwitch = "SWH19",
    .notchSwitch = "SWH20",
    .tuneCarrierSwitch = "SWH16",
    .atuTuneSwitch = "SWT44",
    .spotSwitch = "SWT28",
    .repeaterOffsetSwitch = "SWH14",
    .readsDisplay = true,
    .notchIsApfInCw = false,
    .hasFm = true,
    .setsFmDeviation = true,
    .bargraphTellsRxTx = false,
    .powerTopWatts = 12,
    .powerTopOuterBandsWatts = 15,
    .afGainTop = 60,
    .lowestBand = 1,
    .highestBand = 11,
    .topMhz = 54,
};

// A radio that did not say which it is: switch numbers differ by model, and
// a press meant for another model could key the transmitter.
constexpr RadioModel kUnknown{
    .extendedModeOn = "K31",
    .extendedModeOff = "K30",
    .noiseReductionSwitch = "",
    .notchSwitch = "",
    .tuneCarrierSwitch = "",
    .atuTuneSwitch = "",
    .spotSwitch = "",
    .repeaterOffsetSwitch = "",
    .readsDisplay = true,
    .notchIsApfInCw = false,
    .hasFm = true,
    .setsFmDeviation = false,
    .bargraphTellsRxTx = false,
    .powerTopWatts = 12,
    .powerTopOuterBandsWatts = 12,
    .afGainTop = 60,
    .lowestBand = 1,
    .highestBand = 11,
    .topMhz = 54,
};

}  // namespace

const RadioModel& radioModelFacts(int radioModel) {
    switch (radioModel) {
        case kModelK3:
            return kK3;
        case kModelKx2:
            return kKx2;
        case kModelKx3:
            return kKx3;
        default:
            return kUnknown;
    }
}

int powerTopOf(const PanelState& s) {
    if (s.amplifierFitted == 1) {
        return kAmplifierTopWatts;
    }
    const RadioModel& m = modelOf(s);
    const bool outerBand = s.bandIndex == kFirstBand || (s.bandIndex >= kBand15m && s.bandIndex <= kBand6m);
    return outerBand ? m.powerTopOuterBandsWatts : m.powerTopWatts;
}

}  // namespace vorlin
