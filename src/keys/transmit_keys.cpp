#include "keys/transmit_keys.h"

#include <optional>
#include <string>

#include "core/answers.h"
#include "display/status_window.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "link/radio_models.h"
#include "link/radio_timing.h"
#include "speech/speech.h"
#include "speech/spoken_values.h"

namespace vorlin {

namespace {

// An antenna tuner tune takes the radio a few seconds at most; each query
// costs at least one pause (the reference asks for no faster polling while
// transmitting), so this is some twenty seconds before the panel ends it.
constexpr int kAtuTuneQueries = 200;
// "IF" answers in a row that show no transmitting before a tune that never
// showed it counts as over (a short tune may end between two queries).
// They count only once the tap has had the switch's settle time: a tune
// that starts late must not be taken for one that is already over.
constexpr int kAtuQuietAnswers = 3;
// Queries without an answer before the panel stops waiting for the radio.
constexpr int kUnansweredQueries = 10;
// After "RX" the radio is given this before it is asked whether it stopped
// (Hamlib gives "RX" the same before its next command).
constexpr int kReceiveSettleMs = 200;
// Transmit queries after "RX" before a carrier counts as not ended.
constexpr int kCarrierEndQueries = 10;
constexpr int kKeyerReadTries = 10;

enum class Carrier { Off, On, Unknown };

// "tune" and what became of it: "on.wav", "off.wav" or "invalid".
void sayTune(PanelState& s, std::string_view state) {
    playPrompt(s, "tune.wav");
    playPrompt(s, state);
}

// Asks "IF" and reads its transmit flag, character 29 of the 38-character
// answer ("IF", 35 characters, ";"): set while the radio transmits, a tune
// or a TUNE carrier included.
Carrier readTransmitFlag(PanelState& s) {
    sendCommand(s, radio::kInfoQuery);
    pause(s);
    readReply(s);
    const auto info = answerBytes(s.replyText, radio::kInfoQuery, radio::kInfoLength);
    if (!info) {
        return Carrier::Unknown;
    }
    return info->at(radio::kInfoTransmitFlag) == '1' ? Carrier::On : Carrier::Off;
}

// Whether the radio transmits, from "TQ"; a radio that refuses it (older
// firmware) is asked with IF's flag from then on.
Carrier readTransmitting(PanelState& s) {
    if (s.transmitQueryRefused == 0) {
        if (const auto tq = askRadio(s, radio::kTransmitQuery, 1)) {
            return *tq == "1" ? Carrier::On : Carrier::Off;
        }
        if (!lastFrame(s.replyText.view(), "?")) {
            return Carrier::Unknown;
        }
        s.transmitQueryRefused = 1;
    }
    return readTransmitFlag(s);
}

// After the tuner's tap the radio transmits until the tuner is done and then
// stops by itself. Nothing is sent to its switches meanwhile: a press while
// it transmits may be refused or do something else. Returns true when the
// radio stopped by itself.
bool waitForAtuTune(PanelState& s) {
    bool seenOn = false;
    int quiet = 0;
    int unanswered = 0;
    int sinceTapMs = 0;
    for (int query = 0; query < kAtuTuneQueries; ++query) {
        const Carrier carrier = readTransmitFlag(s);
        sinceTapMs += timing::kPauseMs;
        switch (carrier) {
            case Carrier::On:
                seenOn = true;
                unanswered = 0;
                break;
            case Carrier::Off:
                unanswered = 0;
                if (seenOn) {
                    return true;
                }
                if (sinceTapMs >= timing::kSwitchSettleMs && ++quiet >= kAtuQuietAnswers) {
                    return true;
                }
                break;
            case Carrier::Unknown:
                if (++unanswered >= kUnansweredQueries) {
                    return false;
                }
                break;
        }
    }
    return false;
}

// The tuner's mode from menu 23 as the radio has it now ("001" bypassed,
// "002" automatic): the operator may have changed it at the radio.
std::optional<std::string> readTunerMode(PanelState& s) {
    sendCommand(s, radio::kTunerMenu);
    const auto mode = askRadio(s, radio::kMenuValueQuery, 3);  // "MP002;"
    sendCommand(s, radio::kLeaveMenu);
    return mode;
}

// T with a tuner: the radio's own tune, announced from its start to its end.
// A bypassed tuner does not tune (the radio tunes only in AUTO): that is
// said, and nothing is tapped.
void atuTune(PanelState& s, const RadioModel& model) {
    if (const auto mode = readTunerMode(s); mode && *mode != "002") {
        s.atuAuto = 0;
        playPrompt(s, "tuner");
        playPrompt(s, "off");
        return;
    }
    sayTune(s, "on.wav");
    s.tuning = 1;
    s.swrText.clear();
    sendCommand(s, model.atuTuneSwitch);
    const bool ended = waitForAtuTune(s);
    if (!ended) {
        // Still transmitting, or no word from the radio: end any carrier.
        sayTune(s, "invalid");
        sendCommand(s, radio::kReceive);
    }
    s.tuning = 0;
    sayTune(s, "off.wav");
}

// Ends a TUNE carrier with "RX", which ends transmitting of every kind, and
// waits until the radio says it receives. The TUNE switch is never pressed
// again: on a radio that is just stopping, that press keys a fresh carrier.
// Returns true when the radio said it stopped; otherwise "RX" is sent once
// more and the carrier counts as still on.
bool endTuneCarrier(PanelState& s) {
    sendCommand(s, radio::kReceive);
    for (int waited = 0; waited < kReceiveSettleMs; waited += timing::kPauseMs) {
        pause(s);
    }
    for (int query = 0; query < kCarrierEndQueries; ++query) {
        const Carrier carrier = readTransmitting(s);
        if (carrier == Carrier::Off) {
            return true;
        }
        if (carrier == Carrier::On) {
            pause(s);  // the reference asks for no faster polling while transmitting
        }
    }
    sendCommand(s, radio::kReceive);
    return false;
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
        s.swrText.clear();  // a reading of an earlier transmission is not this one's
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
    const RadioModel& model = modelOf(s);
    if (s.tuning == 1) {
        // A TUNE carrier is on: T ends it, and "off" only when the radio
        // said so; else the tune stays on for T (or Q) to try again.
        if (endTuneCarrier(s)) {
            s.tuning = 0;
            sayTune(s, "off.wav");
        } else {
            sayTune(s, "invalid");
        }
        return;
    }
    if (s.atuInstalled != 0 && !model.atuTuneSwitch.empty()) {
        atuTune(s, model);
        return;
    }
    if (model.tuneCarrierSwitch.empty()) {
        // A radio that did not say which it is: no switch is pressed blindly.
        sayTune(s, "invalid");
        return;
    }
    // Without a tuner, T keys the radio's TUNE carrier (for an outside tuner
    // or an SWR check) until T again; the SWR is polled and spoken meanwhile.
    // With an amplifier in line the carrier goes out at the present power,
    // up to 110 W: the operator hears that power before it.
    if (s.amplifierFitted == 1) {
        s.commandText = radio::powerCommand(s.powerLevel);
        speakPower(s);
    }
    sayTune(s, "on.wav");
    s.tuning = 1;
    s.swrText.clear();  // a reading of an earlier transmission is not this one's
    sendCommand(s, model.tuneCarrierSwitch);
}

void endTuneOnQuit(PanelState& s) {
    if (s.tuning == 1) {
        endTuneCarrier(s);
        s.tuning = 0;
    }
}

void restoreKeyerPower(PanelState& s) {
    if (s.inputMode != InputMode::Keyer) {
        return;
    }
    s.inputMode = InputMode::Idle;
    s.powerLevel = s.savedPower;
    sendCommand(s, radio::powerCommand(s.powerLevel));
    s.modeCode = s.savedMode;
    showMode(s);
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
    // The power first: keyer mode holds the radio at 0 W.
    s.inputMode = InputMode::Idle;
    s.powerLevel = s.savedPower;
    sendCommand(s, radio::powerCommand(s.powerLevel));
    s.modeCode = s.savedMode;
    showMode(s);
    playPrompt(s, "keyer");
    playPrompt(s, "off");
}

}  // namespace vorlin
