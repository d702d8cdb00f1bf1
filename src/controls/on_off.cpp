#include "controls/on_off.h"

#include <optional>
#include <string>

#include "core/answers.h"
#include "display/status_window.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "link/radio_models.h"
#include "memory/band_memory.h"
#include "speech/speech.h"

namespace vorlin {

namespace {

constexpr int kMaxDisplayReads = 9;

// Reads the radio's display: stale bytes are dropped first so the answer read
// is the one to this query. Gives the icon byte of a complete display answer
// ("DS", eight display characters, an attribute byte, the icon byte, ";"),
// or nothing.
std::optional<int> readDisplayIcons(PanelState& s) {
    readReply(s);
    sendCommand(s, radio::kDisplayQuery);
    pause(s);
    readReply(s);
    const auto display = answerBytes(s.replyText, radio::kDisplayQuery, 10);
    if (!display) {
        return std::nullopt;
    }
    return static_cast<unsigned char>((*display)[9]);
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
    const bool unconfirmed = !model.readsDisplay;
    const std::string press(model.noiseReductionSwitch);
    int reads = 0;
    bool gaveUp = false;
    if (!unconfirmed) {
        sendCommand(s, model.extendedModeOn);
        s.pollSuspended = 1;
    }
    sendCommand(s, press);
    if (!unconfirmed) {
        // Press until the icon moves.
        while (true) {
            if (++reads > kMaxDisplayReads) {
                gaveUp = true;
                break;
            }
            const auto icons = readDisplayIcons(s);
            if (!icons) {
                continue;
            }
            const int on = (*icons & radio::kIconNoiseReduction) != 0 ? 1 : 0;
            if (on == s.nrOn) {
                sendCommand(s, press);
                continue;
            }
            playPrompt(s, "nr");
            playPrompt(s, on == 1 ? "on" : "off");
            s.nrOn = on;
            break;
        }
    }
    s.pollSuspended = 0;
    if (unconfirmed || gaveUp) {
        s.nrOn = 1 - s.nrOn;
        playPrompt(s, "nr");
        playPrompt(s, "tog");
        if (unconfirmed) {
            return;
        }
    }
    sendCommand(s, model.extendedModeOff);
}

void toggleApfNotch(PanelState& s) {
    const RadioModel& model = modelOf(s);
    if (model.notchSwitch.empty()) {
        playPrompt(s, "invalid");
        return;
    }
    const bool unconfirmed = !model.readsDisplay;
    const std::string press(model.notchSwitch);
    int reads = 0;
    int on = 0;
    s.pollSuspended = 1;
    if (!unconfirmed) {
        sendCommand(s, model.extendedModeOn);
    }
    sendCommand(s, press);
    if (!unconfirmed) {
        while (true) {
            // Without a display answer the notch counts as off.
            const int icons = readDisplayIcons(s).value_or(0);
            ++reads;
            on = (icons & radio::kIconNotch) != 0 ? 1 : 0;
            if (on == s.notchOn && reads < kMaxDisplayReads) {
                sendCommand(s, press);
                continue;
            }
            break;
        }
    }
    playPrompt(s, s.modeCode == kModeCw && model.notchIsApfInCw ? "apf" : "notch");
    if (unconfirmed) {
        playPrompt(s, "tog");
        s.notchOn = 1 - s.notchOn;
        s.pollSuspended = 0;
        return;
    }
    playPrompt(s, on == 1 ? "on" : "off");
    s.notchOn = on;
    s.pollSuspended = 0;
    sendCommand(s, model.extendedModeOff);
    showFunctions(s);
}

}  // namespace vorlin
