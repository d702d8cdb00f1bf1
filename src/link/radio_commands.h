#pragma once
// The radio's commands as the panel sends them (without the ";" that
// sendCommand adds). What differs by model, the front-panel switch numbers
// among it, is in radio_models.h.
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
inline constexpr std::string_view kInfoQuery = "IF";  // transmit flag: character 29
// The IF answer's value is the 35 characters after "IF"; in it, the transmit
// flag (character 29 of the answer) and the split flag (character 33).
inline constexpr int kInfoLength = 35;
inline constexpr int kInfoTransmitFlag = 26;
inline constexpr int kInfoSplitFlag = 30;
// "TQ0;" receiving, "TQ1;" transmitting: the reference's preferred way to ask.
inline constexpr std::string_view kTransmitQuery = "TQ";
inline constexpr std::string_view kMenuValueQuery = "MP";
inline constexpr std::string_view kDisplayBandQuery = "DB";  // menus 200 and above
inline constexpr std::string_view kAfGainQuery = "AG";
inline constexpr std::string_view kRfGainQuery = "RG";
inline constexpr std::string_view kPowerQuery = "PC";
inline constexpr std::string_view kKeyerSpeedQuery = "KS";
inline constexpr std::string_view kMonitorQuery = "ML";
inline constexpr std::string_view kSquelchQuery = "SQ";
inline constexpr std::string_view kNbLevelQuery = "NL";
inline constexpr std::string_view kFilterWidthQuery = "BW";

// Icon byte of the "DS" answer.
inline constexpr int kIconNoiseReduction = 4;
inline constexpr int kIconNotch = 2;
inline constexpr int kIconCwTuningAid = 8;  // the K3's CWT, with "K31" in effect
// Third byte after "IC": audio peak filter; fourth byte: the two low bits
// show a repeater offset.
inline constexpr int kIconApf = 32;
inline constexpr int kIconOffsetMask = 3;

// ---- Settings
inline constexpr std::string_view kTransmitOnVfoA = "FT0";
inline constexpr std::string_view kTransmitOnVfoB = "FT1";  // enters split
// Receive on VFO A. The documented way to cancel split: every "FR" set does,
// while what "FT0" alone does to split is not documented.
inline constexpr std::string_view kReceiveOnVfoA = "FR0";
inline constexpr std::string_view kAutoInfoOff = "AI0";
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
inline constexpr std::string_view kEndPartialCommand = ";;;";

// Mode commands by the radio's numbering: MD1 LSB, MD2 USB, MD3 CW, MD4 FM, MD5 AM.
inline constexpr std::string_view kModeLsbCommand = "MD1";
inline constexpr std::string_view kModeUsbCommand = "MD2";
inline constexpr std::string_view kModeCwCommand = "MD3";
inline constexpr std::string_view kModeFmCommand = "MD4";
inline constexpr std::string_view kModeAmCommand = "MD5";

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
