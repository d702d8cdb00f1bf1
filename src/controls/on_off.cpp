#include "controls/on_off.h"

#include <optional>
#include <string>

#include "core/answers.h"
#include "display/status_window.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "memory/band_memory.h"
#include "speech/speech.h"

namespace vorlin {

namespace {

constexpr int kMaxDisplayReads = 9;

bool isKnownModel(int model) {
    return model == kModelK3 || model == kModelKx2 || model == kModelKx3;
}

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
    if (!isKnownModel(s.radioModel)) {
        // Switch numbers differ by model: pressing one blindly could change
        // something else on an unknown radio.
        playPrompt(s, "invalid");
        return;
    }
    const bool kx2 = s.radioModel == kModelKx2;
    const std::string press(radio::noiseReductionSwitch(s.radioModel));
    int reads = 0;
    bool gaveUp = false;
    if (!kx2) {
        sendCommand(s, radio::extendedModeOn(s.radioModel));
        s.pollSuspended = 1;
    }
    sendCommand(s, press);
    if (!kx2) {
        // The KX2 cannot show its display; elsewhere press until the icon moves.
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
    if (kx2 || gaveUp) {
        s.nrOn = 1 - s.nrOn;
        playPrompt(s, "nr");
        playPrompt(s, "tog");
        if (kx2) {
            return;
        }
    }
    sendCommand(s, radio::extendedModeOff(s.radioModel));
}

void toggleApfNotch(PanelState& s) {
    if (!isKnownModel(s.radioModel)) {
        playPrompt(s, "invalid");
        return;
    }
    const bool kx2 = s.radioModel == kModelKx2;
    const std::string press(radio::notchSwitch(s.radioModel));
    int reads = 0;
    int on = 0;
    s.pollSuspended = 1;
    if (!kx2) {
        sendCommand(s, radio::extendedModeOn(s.radioModel));
    }
    sendCommand(s, press);
    if (!kx2) {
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
    // On the KX2 in CW this switch is the audio peak filter.
    playPrompt(s, s.modeCode == kModeCw && kx2 ? "apf" : "notch");
    if (kx2) {
        playPrompt(s, "tog");
        s.notchOn = 1 - s.notchOn;
        s.pollSuspended = 0;
        return;
    }
    playPrompt(s, on == 1 ? "on" : "off");
    s.notchOn = on;
    s.pollSuspended = 0;
    sendCommand(s, radio::extendedModeOff(s.radioModel));
    showFunctions(s);
}

}  // namespace vorlin
