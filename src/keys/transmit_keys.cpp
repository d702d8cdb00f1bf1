#include "keys/transmit_keys.h"

#include <optional>
#include <string>

#include "core/answers.h"
#include "display/status_window.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "speech/speech.h"

namespace vorlin {

namespace {

// The radio gets this many "IF" queries to finish a tune before the panel
// stops waiting: a radio that never answers must not lock the keyboard.
constexpr int kTuneWaitTries = 40;
constexpr int kKeyerReadTries = 10;

// True once the radio answers "IF" and its 27th character no longer shows
// the tune in progress. The answer is 38 characters: "IF", 35 and ";".
bool tuneFinished(const Text& reply) {
    const auto info = answerBytes(reply, radio::kInfoQuery, 35);
    return info && (*info)[24] != '1';
}

void waitForTune(PanelState& s) {
    for (int query = 0; query < kTuneWaitTries; ++query) {
        sendCommand(s, radio::kInfoQuery);
        pause(s);
        readReply(s);
        if (tuneFinished(s.replyText)) {
            return;
        }
    }
    playPrompt(s, "nc");
}

}  // namespace

void transmitKey(PanelState& s) {
    if (s.transmitState == 0) {
        playPrompt(s, "tx");
        playPrompt(s, "on");
        // The SWR announcement setting is parked in transmitState while the
        // peak SWR is polled, and given back when transmit ends.
        s.transmitState = 10 + s.swrReport;
        s.swrReport = 0;
        s.swrSkip = 2;
        sendCommand(s, radio::kTransmit);
    } else {
        s.swrReport = s.transmitState - 10;
        s.transmitState = 0;
        sendCommand(s, radio::kReceive);
        playPrompt(s, "tx");
        playPrompt(s, "off");
    }
}

void tuneKey(PanelState& s) {
    bool wait = true;
    if (s.atuInstalled != 0) {
        playPrompt(s, "tune.wav");
        playPrompt(s, s.tuning == 0 ? "on.wav" : "off.wav");
        s.tuning = 1 - s.tuning;
        if (s.tuning == 0) {
            wait = false;
        } else {
            sendCommand(s, radio::tuneStartSwitch(s.radioModel));
        }
    }
    if (wait) {
        waitForTune(s);
    }
    sendCommand(s, radio::tuneEndSwitch(s.radioModel));
}

void keyerKey(PanelState& s) {
    if (s.inputMode != InputMode::Keyer) {
        s.savedMode = s.modeCode;
        s.savedPower = s.powerLevel;
    }
    if (s.modeCode != kModeCw) {
        s.modeCode = kModeCw;
        showMode(s);
    }
    s.powerLevel = 0;
    sendCommand(s, radio::powerCommand(0));
    playPrompt(s, "Keyer");
    s.inputMode = InputMode::Keyer;
    sendCommand(s, radio::kKeyerSpeedQuery);
    std::optional<std::string> speed;
    for (int read = 0; read < kKeyerReadTries && !speed; ++read) {
        pause(s);
        readReply(s);
        speed = answerDigits(s.replyText, radio::kKeyerSpeedQuery, 3);  // "KS012;"
    }
    // No answer: the radio's usual 12 words per minute.
    const std::string digits = speed.value_or("012");
    s.keyerSpeed = numberOf(digits);
    playPrompt(s, digits.substr(1, 1));
    playPrompt(s, digits.substr(2, 1));
    playPrompt(s, "wpm");
}

void leaveKeyer(PanelState& s) {
    s.inputMode = InputMode::Idle;
    s.modeCode = s.savedMode;
    showMode(s);
    s.powerLevel = s.savedPower;
    sendCommand(s, radio::powerCommand(s.powerLevel));
    playPrompt(s, "keyer");
    playPrompt(s, "off");
}

}  // namespace vorlin
