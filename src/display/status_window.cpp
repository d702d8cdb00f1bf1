#include "display/status_window.h"

#include <string>

#include "controls/repeater.h"
#include "core/frequency_text.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "link/radio_models.h"
#include "speech/speech.h"
#include "speech/spoken_values.h"

namespace vorlin {

namespace {

constexpr const char* kFace = "Ariel";

}  // namespace

void showFrequencies(PanelState& s) {
    if (!isFrequencyReply(s.replyText)) {
        return;
    }
    if (s.connected == 0) {
        // The announcement speaks the radio's own frequency, from this reply:
        // not the one sent at start-up, nor the last shown before the link
        // was lost (the radio may have been tuned meanwhile).
        s.connected = 1;
        s.frequencyText = frequencyTextOf(s.replyText.mid(3, 11));
        speakFrequency(s);
        speakMode(s);
        playPrompt(s, "connected");
    }

    s.lastFrequencyReply = s.replyText.left(13);
    if (s.lastFrequencyReply.startsWith("FA")) {
        s.vfoAText = s.lastFrequencyReply;
        s.vfoBText = s.lastFrequencyReply;
    } else {
        s.vfoBText = s.lastFrequencyReply;
    }

    const std::string digits = s.replyText.mid(3, 11);
    s.frequencyHz = numberOf(digits);

    const std::string text = frequencyTextOf(digits);

    Platform& p = s.platform;
    p.moveTo(80, 150);
    if (s.splitState > 0) {
        p.print("B   ");
    }
    if (s.repeaterState > 0) {
        p.print("R   ");
    }
    if (s.splitState == 1) {
        playPrompt(s, "split");
        s.splitState = 2;
    }
    if (s.splitState == 0 && s.repeaterState == 0) {
        p.print("    ");
    }
    p.moveTo(285, 150);
    p.print(text + std::string(13, ' '));

    s.frequencyText = text;
    s.replyAwaited = 0;
    s.replyText.clear();
    showFunctions(s);
}

void showSMeter(PanelState& s) {
    const int at = s.replyText.find("BG");
    const int value = numberOf(s.replyText.mid(at > 0 ? at + 2 : 3, 2));

    // Peak hold: a lower reading shows the held peak until eight lower
    // readings have come in; equal readings neither count nor reset.
    int shown = value;
    if (value < s.sMeterPeak) {
        ++s.sMeterHoldCount;
        if (s.sMeterHoldCount >= 8) {
            s.sMeterPeak = value;
            s.sMeterHoldCount = 0;
        } else {
            shown = s.sMeterPeak;
        }
    } else if (value > s.sMeterPeak) {
        s.sMeterPeak = value;
        s.sMeterHoldCount = 0;
    }
    if (s.sMeterCorrection == 1 && s.preampOn == 0) {
        shown += 2;
    }

    s.sMeterValue = shown;
    if (shown > 9) {
        s.sMeterText = "9";
    } else {
        const std::string digits = std::to_string(shown);
        s.sMeterText = digits.substr(digits.size() - 1);
    }

    s.platform.moveTo(800, 45);
    s.platform.print("S" + s.sMeterText);
    s.platform.print(shown > 9 ? "+" : "  ");

    s.replyText.clear();
    s.replyAwaited = 0;
}

namespace {

// Menu 21 holds the FM deviation: the operator's own setting, stored in the
// radio. It is read before the panel first changes it in a run, so that
// quitting can put it back; a value that cannot be read is left alone.
void setFmDeviation(PanelState& s, std::string_view value) {
    sendCommand(s, radio::kFmMenu);
    if (s.fmDeviationBefore.empty()) {
        const auto before = askRadio(s, radio::kMenuValueQuery, 3);  // "MP070;"
        if (before) {
            s.fmDeviationBefore = std::string(radio::kMenuValueQuery) + *before;
        }
    }
    if (!s.fmDeviationBefore.empty()) {
        sendCommand(s, value);
    }
    sendCommand(s, radio::kLeaveMenu);
}

}  // namespace

void showMode(PanelState& s) {
    // A radio without FM (the KX2) refuses "MD4": a band or channel record
    // that holds FM is shown and set as USB, the mode the radio can give.
    if ((s.modeCode == kModeFmNarrow || s.modeCode == kModeFm) && !modelOf(s).hasFm) {
        s.modeCode = kModeUsb;
    }
    int command = 0;
    const char* label = nullptr;
    switch (s.modeCode) {
        case kModeLsb:
            command = 1;
            label = "LSB ";
            break;
        case kModeUsb:
            command = 2;
            label = "USB ";
            break;
        case kModeCw:
            command = 3;
            label = "CW   ";
            break;
        case kModeAm:
            command = 5;
            label = "AM   ";
            break;
        case kModeFmNarrow:
            command = 4;
            label = "FMN  ";
            break;
        case kModeFm:
            command = 4;
            label = "FM   ";
            break;
        default:
            // No mode of ours: nothing to show and no command to give the
            // radio. The value selection still ends here, as after any mode.
            s.inputMode = InputMode::Idle;
            return;
    }

    s.platform.moveTo(50, 45);
    s.platform.print(label);
    s.commandText = s.modeCommands[command];
    if (s.suppressModeSend == 0) {
        sendCommand(s);
    }

    // A mode another program set is only shown: its FM deviation and
    // repeater offset are that program's business.
    if (s.suppressModeSend != 0) {
        s.inputMode = InputMode::Idle;
        return;
    }
    if ((s.modeCode == kModeFmNarrow || s.modeCode == kModeFm) && modelOf(s).setsFmDeviation) {
        setFmDeviation(s, s.modeCode == kModeFmNarrow ? radio::kFmNarrowValue : radio::kFmWideValue);
    }

    if (s.modeCode == kModeFmNarrow && (s.bandIndex == kBand10m || s.bandIndex == kBand6m)) {
        readIconStatus(s);
        if (s.repeaterState != 0) {
            setRepeaterOffset(s);
        }
    }
    s.inputMode = InputMode::Idle;
}

void showFunctions(PanelState& s) {
    struct Field {
        int PanelState::*on;
        int x;
        const char* label;
        int blanks;
    };
    static constexpr Field fields[] = {
        {&PanelState::preampOn, 50, "preamp ", 12}, {&PanelState::attenuatorOn, 180, "att", 5},
        {&PanelState::nbOn, 250, "nb", 4},          {&PanelState::nrOn, 320, "nr", 3},
        {&PanelState::notchOn, 380, "notch", 9},    {&PanelState::apfOn, 480, "apf", 6},
    };

    Platform& p = s.platform;
    p.setFont(kFace, 20, 20);
    for (const Field& f : fields) {
        p.moveTo(f.x, 250);
        if (s.*f.on == 1) {
            p.print(f.label);
        } else {
            p.print(std::string(static_cast<std::size_t>(f.blanks), ' '));
        }
    }
    p.setFont(kFace, 50, 700);
}

}  // namespace vorlin
