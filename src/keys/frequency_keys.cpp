#include "keys/frequency_keys.h"

#include <climits>
#include <string>

#include "controls/on_off.h"
#include "controls/repeater.h"
#include "core/frequency_text.h"
#include "display/status_window.h"
#include "keys/virtual_keys.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "link/radio_models.h"
#include "memory/band_memory.h"
#include "speech/speech.h"
#include "speech/spoken_values.h"

namespace vorlin {

namespace {

constexpr int kSquelchStep = 2;
constexpr int kSquelchMax = 29;  // SQ's documented range is 000-029

// A frequency the radio's eleven-digit command can carry.
bool isSendable(long long hz) {
    return hz >= 0 && hz <= INT_MAX;
}

void stepSquelch(PanelState& s, int direction) {
    s.squelchLevel += direction * kSquelchStep;
    if (s.squelchLevel > kSquelchMax) {
        s.squelchLevel = kSquelchMax;
        playPrompt(s, "max");
    } else if (s.squelchLevel < 0) {
        s.squelchLevel = 0;
        playPrompt(s, "min");
    }
    sendCommand(s, "SQ" + zeroPadded(s.squelchLevel, 3));
}

// Speaks frequencyText as set for the moment, then puts the shown one back.
void speakOtherFrequency(PanelState& s, const Text& shown, std::string_view label, const std::string& text) {
    s.frequencyText = text;
    playPrompt(s, label);
    speakFrequency(s);
    speakMode(s);
    s.inputMode = InputMode::Idle;
    s.frequencyText = shown;
}

}  // namespace

void sendFrequencyCommand(PanelState& s) {
    if (!isSendable(s.frequencyHz)) {
        playPrompt(s, "invalid");
        return;
    }
    sendCommand(s, "FA" + zeroPadded(s.frequencyHz, 11));
}

void startFrequencyEntry(PanelState& s) {
    if (s.splitState > 0) {
        s.splitState = 0;
        playPrompt(s, "split");
        playPrompt(s, "off");
        sendSplitOff(s);
    }
    s.entryNumber = 0;
    s.inputMode = InputMode::Idle;
    playPrompt(s, "EF");
    s.entryHasPoint = 0;
    s.entryArmed = 1;
    s.entryMhzDigits = 0;
    s.entryPointRefused = 0;
}

void entryPointKey(PanelState& s) {
    s.entryHasPoint = 1;
    if (s.entryNumber > 53 || s.entryNumber < 1) {
        // The digits typed after a refused point would be read as other MHz
        // (E 0 . 5 would tune 50 MHz): the entry can no longer be sent.
        s.entryPointRefused = 1;
        playPrompt(s, "invalid");
        return;
    }
    s.bandIndex = bandOfWholeMhz(s.entryNumber, kNoBand);
    s.entryMhzDigits = s.entryNumber < 10 ? 1 : 2;
    playPrompt(s, "point");
}

void enterTypedFrequency(PanelState& s) {
    if (s.entryArmed == 0) {
        return;
    }
    s.entryArmed = 0;
    if (s.entryPointRefused == 1) {
        playPrompt(s, "invalid");
        return;
    }
    // The typed digits fill the frequency from the tens of MHz: a lone MHz
    // digit (before a point, or typed alone) is moved one place right.
    std::string command = "FA000";
    if (s.entryHasPoint == 0 && s.entryNumber < 10) {
        command += '0';
    }
    if (s.entryMhzDigits == 1) {
        command += '0';
    }
    command += std::to_string(s.entryNumber);
    if (command.size() > 13) {
        playPrompt(s, "invalid");
        s.entryMhzDigits = 0;
        return;
    }
    command.resize(13, '0');
    const int mhz = numberOf(std::string_view(command).substr(2, 5));
    // Nothing typed but zeros is no frequency at all.
    const bool zero = command.find_first_not_of('0', 2) == std::string::npos;
    if (zero || mhz > 54 || mhz > modelOf(s).topMhz) {
        playPrompt(s, "invalid");
        return;
    }
    sendCommand(s, command);
    // The step keys work from the frequency just sent, not from the last
    // poll reply, which may still be on its way.
    s.frequencyHz = numberOf(std::string_view(command).substr(2));
    // The band is that of the frequency sent, also when no point was typed
    // (E 1 4 Enter from 40 m is on 20 m, with 20 m's preamplifier).
    s.bandIndex = bandOfWholeMhz(mhz, kNoBand);
    if (s.modeCode == kModeFmNarrow) {
        if (mhz < 10) {
            s.modeCode = kModeLsb;
        } else if (mhz <= 26) {
            s.modeCode = kModeUsb;
        }
        showMode(s);
    }
    if (s.bandIndex < kBand10m && s.repeaterState > 0) {
        setRepeaterOffset(s);
    }
    // The preamplifier ends as the band remembers it; a frequency outside
    // the bands has no record, and the preamplifier stays as it is.
    if (const Text* record = bandRecord(s, s.bandIndex)) {
        s.preampOn = record->right(1) == "0" ? 1 : 0;
        togglePreamp(s);
    }
    playPrompt(s, "ok");
}

void zeroKey(PanelState& s) {
    if (s.modeCode == kModeCw) {
        // The KX2 has no spot switch for CAT: nothing is sent or said.
        const std::string_view spot = modelOf(s).spotSwitch;
        if (!spot.empty()) {
            s.commandText = spot;
            playPrompt(s, "spot");
            sendCommand(s);
        }
        return;
    }
    const int below = s.frequencyHz % 1000;
    long long next = static_cast<long long>(s.frequencyHz) - below;
    if (s.modeCode == kModeUsb && below != 0) {
        next += 1000;
    }
    if (!isSendable(next)) {
        playPrompt(s, "invalid");
        return;
    }
    s.frequencyHz = static_cast<int>(next);
    sendFrequencyCommand(s);
    playPrompt(s, "0");
    playPrompt(s, "ok");
}

void frequencyReadout(PanelState& s) {
    const Text shown = s.frequencyText;
    if (s.inputMode == InputMode::Extended && s.repeaterState > 0) {
        // The transmit frequency through the repeater.
        long long t = s.frequencyHz;
        if (s.bandIndex == kBand10m) {
            t = s.frequencyHz - 100000LL;
        } else if (s.bandIndex == kBand6m) {
            const long long n = numberOf(s.repeaterOffsetText.mid(2));
            t = s.repeaterOffsetText.startsWith("-") ? s.frequencyHz - 1000 * n : s.frequencyHz + 1000 * n;
        }
        speakOtherFrequency(s, shown, "tx", frequencyTextOf(zeroPadded(t, 11)));
        return;
    }
    if (s.inputMode == InputMode::Extended && s.splitState > 0) {
        // VFO A while split: the V key left its frequency in the VFO B field.
        const Text* record = bandRecord(s, s.bandIndex);
        if (record == nullptr) {
            playPrompt(s, "invalid");
            s.inputMode = InputMode::Idle;
            return;
        }
        const Text digits = record->mid(16, 9);
        speakOtherFrequency(s, shown, "vfoa", " " + digits.mid(3, 3) + "." + digits.mid(6, 4));
        return;
    }
    s.inputMode = InputMode::Idle;
    speakFrequency(s);
    speakMode(s);
}

void frequencyStepSection(PanelState& s) {
    if (s.inputMode != InputMode::Idle && s.inputMode != InputMode::FilterWidth) {
        return;
    }
    const int smallStep = s.modeCode == kModeCw ? 10 : 100;
    long long next = s.frequencyHz;
    switch (s.keyCode) {
        case vk::kPlus:
            next += 1000000;
            break;
        case vk::kMinus:
            if (s.inputMode == InputMode::Idle) {
                next -= 1000000;
            }
            break;
        case vk::kPageUp:
            next += 10000;
            break;
        case vk::kPageDown:
            next -= 10000;
            break;
        case vk::kRight:
            if (s.modeCode == kModeFmNarrow) {
                stepSquelch(s, +1);
                return;
            }
            next += smallStep;
            break;
        case vk::kLeft:
            if (s.modeCode == kModeFmNarrow) {
                stepSquelch(s, -1);
                return;
            }
            next -= smallStep;
            break;
        default:
            break;
    }
    if (!isSendable(next)) {
        playPrompt(s, "invalid");
        return;
    }
    s.frequencyHz = static_cast<int>(next);
    sendFrequencyCommand(s);
}

}  // namespace vorlin
