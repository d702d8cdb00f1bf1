#include "controls/on_off.h"

#include <optional>
#include <string>

#include "display/status_window.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "link/radio_models.h"
#include "link/radio_timing.h"
#include "memory/band_memory.h"
#include "speech/speech.h"

namespace vorlin {

namespace {

// How long a press is confirmed: time for three presses, each read back
// over the radio's switch settle time.
constexpr int kConfirmMs = 3 * timing::kSwitchSettleMs;

// Presses a switch whose effect shows as iconBit in the display's icon byte
// and reads the icon until it differs from `before`. A press is repeated
// only when the display, read over the settle time, still shows the icon
// unmoved, so a radio slow to show it is not pressed twice, and a radio that
// does not answer is not pressed blind. The settle time counts from the
// first answer after the press: the radio handles commands in order, so
// only then has it taken the press (a band change may have held it back).
// Gives the icon's state as read last, or nothing when the display never
// answered.
std::optional<int> pressUntilIconMoves(PanelState& s, std::string_view press, int iconBit, int before) {
    sendCommand(s, press);
    std::optional<int> last;
    int elapsedMs = 0;
    std::optional<int> sincePressMs;
    while (elapsedMs < kConfirmMs) {
        int waitedMs = 0;
        const auto icons = askDisplayIcons(s, &waitedMs);
        elapsedMs += waitedMs;
        if (!icons) {
            continue;
        }
        sincePressMs = sincePressMs ? *sincePressMs + waitedMs : timing::kPauseMs;
        last = (*icons & iconBit) != 0 ? 1 : 0;
        if (*last != before) {
            return last;
        }
        if (*sincePressMs >= timing::kSwitchSettleMs && elapsedMs < kConfirmMs) {
            sendCommand(s, press);
            sincePressMs.reset();
        }
    }
    return last;
}

// Speaks the function's name and its new state, and sends the command for it.
void plainToggle(PanelState& s, int& state, const char* name, std::string_view onCommand,
                 std::string_view offCommand) {
    playPrompt(s, name);
    if (state == 0) {
        s.commandText = onCommand;
        state = 1;
        playPrompt(s, "on");
    } else {
        s.commandText = offCommand;
        state = 0;
        playPrompt(s, "off");
    }
    sendCommand(s);
}

}  // namespace

std::optional<int> askDisplayIcons(PanelState& s, int* waitedMs) {
    // "DS", eight display characters, an attribute byte, the icon byte, ";".
    const auto display = askRadio(s, radio::kDisplayQuery, 10, AnswerValue::Bytes, 0, waitedMs);
    if (!display) {
        return std::nullopt;
    }
    const int icons = static_cast<unsigned char>((*display)[9]);
    if (modelOf(s).bargraphTellsRxTx) {
        s.cwTuningAidOn = (icons & radio::kIconCwTuningAid) != 0 ? 1 : 0;
    }
    return icons;
}

void togglePreamp(PanelState& s) {
    plainToggle(s, s.preampOn, "preamp", radio::kPreampOn, radio::kPreampOff);
    // The band remembers its preamplifier; outside the bands there is no record.
    if (Text* record = bandRecord(s, s.bandIndex)) {
        *record = record->left(26) + (s.preampOn == 1 ? "1" : "0");
    }
}

void toggleAttenuator(PanelState& s) {
    plainToggle(s, s.attenuatorOn, "at", radio::kAttenuatorOn, radio::kAttenuatorOff);
}

void toggleNoiseBlanker(PanelState& s) {
    plainToggle(s, s.nbOn, "nb", radio::kNoiseBlankerOn, radio::kNoiseBlankerOff);
    s.nbLevelEnabled = s.nbOn == 1 ? 2 : 0;
}

void toggleNoiseReduction(PanelState& s) {
    const RadioModel& model = modelOf(s);
    if (model.noiseReductionSwitch.empty()) {
        // Switch numbers differ by model: pressing one blindly could change
        // something else on an unknown radio.
        playPrompt(s, "invalid");
        return;
    }
    // Without icons in its display read, a press is made once and reported
    // as a toggle.
    const std::string press(model.noiseReductionSwitch);
    if (!model.readsDisplay) {
        sendCommand(s, press);
        s.nrOn = 1 - s.nrOn;
        playPrompt(s, "nr");
        playPrompt(s, "tog");
        return;
    }
    sendCommand(s, model.extendedModeOn);
    s.pollSuspended = 1;
    const auto on = pressUntilIconMoves(s, press, radio::kIconNoiseReduction, s.nrOn);
    s.pollSuspended = 0;
    // Only what the display showed is said: without a display answer the
    // state is not known.
    playPrompt(s, "nr");
    if (on) {
        s.nrOn = *on;
        playPrompt(s, *on == 1 ? "on" : "off");
    } else {
        playPrompt(s, "noread");
    }
    sendExtendedModeOff(s, model.extendedModeOff);
}

void toggleApfNotch(PanelState& s) {
    const RadioModel& model = modelOf(s);
    if (model.notchSwitch.empty()) {
        playPrompt(s, "invalid");
        return;
    }
    const bool unconfirmed = !model.readsDisplay;
    const std::string press(model.notchSwitch);
    std::optional<int> on;
    s.pollSuspended = 1;
    if (!unconfirmed) {
        sendCommand(s, model.extendedModeOn);
        on = pressUntilIconMoves(s, press, radio::kIconNotch, s.notchOn);
    } else {
        sendCommand(s, press);
    }
    playPrompt(s, s.modeCode == kModeCw && model.notchIsApfInCw ? "apf" : "notch");
    if (unconfirmed) {
        playPrompt(s, "tog");
        s.notchOn = 1 - s.notchOn;
        s.pollSuspended = 0;
        return;
    }
    // Without a display answer the state is not known, and not guessed.
    if (on) {
        playPrompt(s, *on == 1 ? "on" : "off");
        s.notchOn = *on;
    } else {
        playPrompt(s, "noread");
    }
    s.pollSuspended = 0;
    sendExtendedModeOff(s, model.extendedModeOff);
    showFunctions(s);
}

}  // namespace vorlin
