#include "controls/steps.h"

#include <algorithm>
#include <climits>
#include <string>

#include "controls/recall.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "link/radio_models.h"
#include "memory/band_memory.h"
#include "speech/speech.h"

namespace vorlin {

namespace {

// A band step on a radio that covers fewer bands than the table (the KX2 has
// neither 160 m nor 6 m) wraps within its own; the record for other
// frequencies (band 12) counts as outside them there.
bool outsideModelBands(const PanelState& s) {
    const RadioModel& m = modelOf(s);
    const bool allBands = m.lowestBand == 1 && m.highestBand == kBand6m;
    return !allBands && (s.bandIndex < m.lowestBand || s.bandIndex > m.highestBand);
}

constexpr int kRfGainMin = 220;
constexpr int kRfGainMax = 250;
constexpr int kNbLevelMax = 21;  // the DSP blanker's documented top
constexpr int kKeyerSpeedMin = 8;
constexpr int kKeyerSpeedMax = 50;

bool isSideband(int mode) {
    return mode == kModeLsb || mode == kModeUsb;
}

// Up and Down in Idle move the frequency; the key chain sends it afterwards.
// A step that leaves the eleven-digit range is refused and leaves it as it was.
void stepFrequency(PanelState& s, int direction) {
    const long long step = s.modeCode == kModeCw ? 500 : 1000;
    const long long next = s.frequencyHz + direction * step;
    if (next < 0 || next > INT_MAX) {
        playPrompt(s, "invalid");
        return;
    }
    s.frequencyHz = static_cast<int>(next);
}

// The new band's record goes to the radio, and its VFO A frequency becomes
// the one the key chain resends.
void applyBand(PanelState& s) {
    recallBandRecord(s);
    if (const Text* record = bandRecord(s, s.bandIndex)) {
        s.frequencyHz = numberOf(record->mid(4, 11));
    }
}

// Up by step as far as top. A value already above top (the radio's own
// range is wider: a K3's AF gain goes to 250) is kept as it is, not lowered.
// Returns whether the value stands at or above top, where "max" is said.
bool stepUpToTop(int& value, int step, int top) {
    if (value < top) {
        value = std::min(value + step, top);
    }
    return value >= top;
}

// Down by step as far as bottom. A value already below bottom (the radio's
// RF gain goes down to 0) is kept as it is, not raised. Returns whether the
// value stands at or below bottom, where "min" is said.
bool stepDownToBottom(int& value, int step, int bottom) {
    if (value > bottom) {
        value = std::max(value - step, bottom);
    }
    return value <= bottom;
}

// Power by one watt: "max" at the radio's top on this band, or when the
// radio took less than was asked; "min" at 0.
void stepPower(PanelState& s, int direction) {
    const int top = powerTopOf(s);
    const int asked = direction > 0 ? std::min(s.powerLevel + 1, std::max(top, s.powerLevel))
                                    : std::max(s.powerLevel - 1, 0);
    s.powerLevel = asked;
    sendPower(s);
    if (direction > 0 && (s.powerLevel >= top || s.powerLevel < asked)) {
        playPrompt(s, "max");
    } else if (direction < 0 && s.powerLevel == 0) {
        playPrompt(s, "min");
    }
}

namespace {

// A gain or level the start-up could not read is read before its first
// step; while it cannot be, the step changes nothing and says so.
bool knowAfGain(PanelState& s) {
    if (s.afGainKnown == 0) {
        if (const auto gain = askRadio(s, radio::kAfGainQuery, 3)) {  // "AG120;"
            s.afGain = numberOf(*gain);
            s.afGainKnown = 1;
        } else {
            playPrompt(s, "noread");
        }
    }
    return s.afGainKnown == 1;
}

bool knowNbLevels(PanelState& s) {
    if (s.nbLevelKnown == 0) {
        if (const auto levels = askRadio(s, radio::kNbLevelQuery, 4)) {  // "NL0500;"
            s.nbLevel = numberOf(levels->substr(0, 2));
            s.nbIfLevelText = levels->substr(2, 2);
            s.nbLevelKnown = 1;
        } else {
            playPrompt(s, "noread");
        }
    }
    return s.nbLevelKnown == 1;
}

}  // namespace

void sendAfGain(PanelState& s) {
    sendCommand(s, radio::afGainCommand(s.afGain));
}
void sendNbLevel(PanelState& s) {
    sendCommand(s, "NL" + zeroPadded(s.nbLevel, 2) + s.nbIfLevelText);
}
void sendKeyerSpeed(PanelState& s) {
    sendCommand(s, "KS0" + zeroPadded(s.keyerSpeed, 2));
}

}  // namespace

void sendPower(PanelState& s) {
    sendCommand(s, radio::powerCommand(s.powerLevel));
    if (const auto watts = askRadio(s, radio::kPowerQuery, 3, AnswerValue::Power)) {  // "PC012;"
        s.powerLevel = numberOf(*watts);
    }
}

void stepUp(PanelState& s) {
    switch (s.inputMode) {
        case InputMode::Idle:
            stepFrequency(s, +1);
            break;
        case InputMode::Band:
            storeBandRecord(s);
            s.bandIndex += 1;
            if (s.bandIndex == 12) {
                s.bandIndex = 1;
            }
            // The KX2 has neither 160 m nor 6 m: up from 10 m, or from the
            // record for other frequencies, comes to 80 m.
            if (outsideModelBands(s)) {
                s.bandIndex = modelOf(s).lowestBand;
            }
            applyBand(s);
            break;
        case InputMode::FilterWidth:
            s.filterWidth += 10;
            setFilterWidth(s);
            if ((isSideband(s.modeCode) && s.filterWidth > 390) ||
                (s.modeCode == kModeCw && s.filterWidth > 90)) {
                playPrompt(s, "max");
            }
            break;
        case InputMode::Power:
            stepPower(s, +1);
            break;
        case InputMode::RfGain:
            if (stepUpToTop(s.rfGain, 2, kRfGainMax)) {
                playPrompt(s, "max");
            }
            setRfGain(s);
            break;
        case InputMode::AfGain:
            if (!knowAfGain(s)) {
                break;
            }
            if (stepUpToTop(s.afGain, 5, modelOf(s).afGainTop)) {
                playPrompt(s, "max");
            }
            sendAfGain(s);
            break;
        case InputMode::NbLevel:
            if (!knowNbLevels(s)) {
                break;
            }
            s.nbLevel += 1;
            if (s.nbLevel > kNbLevelMax) {
                s.nbLevel = kNbLevelMax;
                playPrompt(s, "max");
            }
            sendNbLevel(s);
            break;
        case InputMode::Keyer:
            s.keyerSpeed += 1;
            if (s.keyerSpeed > kKeyerSpeedMax) {
                s.keyerSpeed = kKeyerSpeedMax;
                playPrompt(s, "max");
            }
            sendKeyerSpeed(s);
            break;
        default:
            break;
    }
}

void stepDown(PanelState& s) {
    switch (s.inputMode) {
        case InputMode::Idle:
            stepFrequency(s, -1);
            break;
        case InputMode::Band:
            storeBandRecord(s);
            s.bandIndex -= 1;
            if (outsideModelBands(s)) {
                s.bandIndex = modelOf(s).highestBand;
            }
            applyBand(s);
            break;
        case InputMode::FilterWidth:
            s.filterWidth -= 10;
            setFilterWidth(s);
            if ((isSideband(s.modeCode) && s.filterWidth < 110) ||
                (s.modeCode == kModeCw && s.filterWidth < 30)) {
                playPrompt(s, "min");
            }
            break;
        case InputMode::Power:
            stepPower(s, -1);
            break;
        case InputMode::RfGain:
            if (stepDownToBottom(s.rfGain, 2, kRfGainMin)) {
                playPrompt(s, "min");
            }
            setRfGain(s);
            break;
        case InputMode::AfGain:
            if (!knowAfGain(s)) {
                break;
            }
            s.afGain -= 5;
            if (s.afGain < 0) {
                s.afGain = 0;
            }
            if (s.afGain == 0) {
                playPrompt(s, "min");
            }
            sendAfGain(s);
            break;
        case InputMode::NbLevel:
            if (!knowNbLevels(s)) {
                break;
            }
            s.nbLevel -= 1;
            if (s.nbLevel < 0) {
                s.nbLevel = 0;
                playPrompt(s, "min");
            }
            sendNbLevel(s);
            break;
        case InputMode::Keyer:
            s.keyerSpeed -= 1;
            if (s.keyerSpeed < kKeyerSpeedMin) {
                s.keyerSpeed = kKeyerSpeedMin;
                playPrompt(s, "min");
            }
            sendKeyerSpeed(s);
            break;
        default:
            break;
    }
}

void setRfGain(PanelState& s) {
    sendCommand(s, radio::rfGainCommand(s.rfGain));
}

void setFilterWidth(PanelState& s) {
    if (s.modeCode == kModeCw) {
        s.filterWidth = std::clamp(s.filterWidth, 20, 100);
    } else if (isSideband(s.modeCode)) {
        s.filterWidth = std::clamp(s.filterWidth, 100, 400);
    } else {
        // AM and FM have no filter limits of their own; keeping the width to
        // four digits keeps "BW" and its four digits well formed.
        s.filterWidth = std::clamp(s.filterWidth, 10, 9999);
    }
    sendCommand(s, "BW" + zeroPadded(s.filterWidth, 4));
}

}  // namespace vorlin
