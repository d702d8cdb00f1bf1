#pragma once
// The radio's commands as the panel sends them (without the ";" that
// sendCommand adds), and the front-panel switch numbers, which differ by
// model. "SWT" and a switch number is a tap, "SWH" and a number a hold.
//
// The per-model functions take radioModel (kModelK3, kModelKx2, kModelKx3);
// a model that was not recognised gets the K3's command unless noted.
#include <string>
#include <string_view>

#include "core/panel_state.h"

namespace vorlin::radio {

// ---- Queries (answer read after a pause)
inline constexpr std::string_view kModelQuery = "OM";
inline constexpr std::string_view kVfoAQuery = "FA";
inline constexpr std::string_view kVfoBQuery = "FB";
inline constexpr std::string_view kSMeterQuery = "BG";
inline constexpr std::string_view kSwrQuery = "SW";
inline constexpr std::string_view kDisplayQuery = "DS";  // 12th character: icon byte
inline constexpr std::string_view kIconQuery = "IC";
inline constexpr std::string_view kInfoQuery = "IF";
inline constexpr std::string_view kMenuValueQuery = "MP";
inline constexpr std::string_view kDisplayBandQuery = "DB";  // menus 200 and above
inline constexpr std::string_view kAfGainQuery = "AG";
inline constexpr std::string_view kKeyerSpeedQuery = "KS";
inline constexpr std::string_view kMonitorQuery = "ML";
inline constexpr std::string_view kSquelchQuery = "SQ";
inline constexpr std::string_view kNbLevelQuery = "NL";
inline constexpr std::string_view kFilterWidthQuery = "BW";

// Icon byte of the "DS" answer.
inline constexpr int kIconNoiseReduction = 4;
inline constexpr int kIconNotch = 2;
// Third byte after "IC": audio peak filter; fourth byte: the two low bits
// show a repeater offset.
inline constexpr int kIconApf = 32;
inline constexpr int kIconOffsetMask = 3;

// ---- Settings
inline constexpr std::string_view kTransmitOnVfoA = "FT0";
inline constexpr std::string_view kTransmitOnVfoB = "FT1";
inline constexpr std::string_view kReceiveOnVfoA = "FR0";
inline constexpr std::string_view kPreampOn = "PA1";
inline constexpr std::string_view kPreampOff = "PA0";
inline constexpr std::string_view kAttenuatorOn = "RA01";
inline constexpr std::string_view kAttenuatorOff = "RA00";
inline constexpr std::string_view kNoiseBlankerOn = "NB1";
inline constexpr std::string_view kNoiseBlankerOff = "NB0";
inline constexpr std::string_view kApfOn = "AP1";
inline constexpr std::string_view kApfOff = "AP0";
inline constexpr std::string_view kTransmit = "TX";
inline constexpr std::string_view kReceive = "RX";
inline constexpr std::string_view kLeaveMenu = "MN255";
inline constexpr std::string_view kLeaveHighMenu = "DB00";  // menus 200 and above
inline constexpr std::string_view kTunerMenu = "MN023";
inline constexpr std::string_view kFmMenu = "MN021";
// Values of the FM menu: narrow (5 kHz deviation) and wide.
inline constexpr std::string_view kFmNarrowValue = "MP050";
inline constexpr std::string_view kFmWideValue = "MP100";
inline constexpr std::string_view kKx2OffsetMenu = "MN007";
inline constexpr std::string_view kKx2OffsetValue = "MP100";
inline constexpr std::string_view kEndPartialCommand = ";;;";
inline constexpr std::string_view kTenMetreOffset = "RO-0100";

// Mode commands by the radio's numbering: MD1 LSB, MD2 USB, MD3 CW, MD4 FM, MD5 AM.
inline constexpr std::string_view kModeLsbCommand = "MD1";
inline constexpr std::string_view kModeUsbCommand = "MD2";
inline constexpr std::string_view kModeCwCommand = "MD3";
inline constexpr std::string_view kModeFmCommand = "MD4";
inline constexpr std::string_view kModeAmCommand = "MD5";

// ---- Extended command mode around switch presses and display reads:
// "K21"/"K20" on the KX2, "K31"/"K30" on every other model.
inline std::string_view extendedModeOn(int radioModel) {
    return radioModel == kModelKx2 ? "K21" : "K31";
}
inline std::string_view extendedModeOff(int radioModel) {
    return radioModel == kModelKx2 ? "K20" : "K30";
}

// ---- Front-panel switches
// Noise reduction: K3 "SWT34", KX2 and KX3 "SWH19".
inline std::string_view noiseReductionSwitch(int radioModel) {
    return radioModel == kModelKx2 || radioModel == kModelKx3 ? "SWH19" : "SWT34";
}
// Notch (audio peak filter on the KX2 in CW): K3 "SWT32", KX2 "SWH27", KX3 "SWH20".
inline std::string_view notchSwitch(int radioModel) {
    if (radioModel == kModelKx2) {
        return "SWH27";
    }
    return radioModel == kModelKx3 ? "SWH20" : "SWT32";
}
// Start of a tune: K3 "SWT19", KX2 "SWT20", KX3 "SWT44".
inline std::string_view tuneStartSwitch(int radioModel) {
    if (radioModel == kModelKx2) {
        return "SWT20";
    }
    return radioModel == kModelKx3 ? "SWT44" : "SWT19";
}
// After a tune: K3 "SWH19", KX2 and KX3 "SWH16".
inline std::string_view tuneEndSwitch(int radioModel) {
    return radioModel == kModelKx2 || radioModel == kModelKx3 ? "SWH16" : "SWH19";
}
// Spot in CW: K3 "SWT42", KX2 and KX3 "SWT28".
inline std::string_view spotSwitch(int radioModel) {
    return radioModel == kModelKx2 || radioModel == kModelKx3 ? "SWT28" : "SWT42";
}
// Repeater offset: "SWH14" on the KX3, "SWH17" on every other model (also the
// KX2's when an offset shown in the "IC" answer is cleared).
inline std::string_view repeaterOffsetSwitch(int radioModel) {
    return radioModel == kModelKx3 ? "SWH14" : "SWH17";
}
// The KX2's offset switch when the offset key steps it.
inline constexpr std::string_view kKx2RepeaterOffsetSwitch = "SWH18";

// ---- Commands with values
// "MN" and the menu number as three digits.
inline std::string menuCommand(int menu) {
    return "MN" + zeroPadded(menu, 3);
}
// "MP" and the value as three digits.
inline std::string menuValueCommand(int value) {
    return "MP" + zeroPadded(value, 3);
}
// Power in watts, AF gain and RF gain: the letters and three digits, as the
// radio takes them ("PC005", "AG195", "RG250").
inline std::string powerCommand(int watts) {
    return "PC" + zeroPadded(watts, 3);
}
inline std::string afGainCommand(int gain) {
    return "AG" + zeroPadded(gain, 3);
}
inline std::string rfGainCommand(int gain) {
    return "RG" + zeroPadded(gain, 3);
}

}  // namespace vorlin::radio
