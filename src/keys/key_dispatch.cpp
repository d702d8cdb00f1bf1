#include "keys/key_dispatch.h"

#include <string>

#include "controls/on_off.h"
#include "controls/recall.h"
#include "controls/steps.h"
#include "keys/band_keys.h"
#include "keys/frequency_keys.h"
#include "keys/menu_keys.h"
#include "keys/settings_keys.h"
#include "keys/transmit_keys.h"
#include "keys/virtual_keys.h"
#include "link/cat.h"
#include "link/debug_log.h"
#include "link/radio_commands.h"
#include "speech/speech.h"

namespace vorlin {

namespace {

// What a row of the key chain does after its action.
enum class Then { Stop, Continue };

// Keypad keys act as the main keyboard's digits, point, minus and plus.
// This comes before the tune and connection guards.
int translateKeypad(int code) {
    if (code >= vk::kNumpad0 && code <= vk::kNumpad9) {
        return code - vk::kNumpad0 + vk::k0;
    }
    switch (code) {
        case vk::kDecimal:
            return vk::kPeriod;
        case vk::kSubtract:
            return vk::kMinus;
        case vk::kAdd:
            return vk::kPlus;
        default:
            return code;
    }
}

// The bracket keys are a second minus and plus. This comes after the guards.
int translateBrackets(int code) {
    if (code == vk::kCloseBracket) {
        return vk::kPlus;
    }
    if (code == vk::kOpenBracket) {
        return vk::kMinus;
    }
    return code;
}

}  // namespace

void leaveRadioAsFound(PanelState& s) {
    // An entry selected between its two Enters: the next turn of the
    // radio's knob would change it.
    if (s.inputMode == InputMode::MenuValue) {
        leaveMenu(s);
        s.inputMode = InputMode::Idle;
    }
    restoreKeyerPower(s);
    if (s.connected == 0) {
        // The link may have been lost while transmitting: the radio is
        // still told to receive, which costs nothing if it is not there.
        if (s.transmitState > 0 || s.tuning == 1) {
            sendCommand(s, radio::kReceive);
        }
        s.tuning = 0;
    } else {
        endTuneOnQuit(s);
        if (s.transmitState > 0) {
            sendCommand(s, radio::kReceive);
        }
    }
    s.transmitState = 0;
    if (!s.fmDeviationBefore.empty()) {
        sendCommand(s, radio::kFmMenu);
        sendCommand(s, s.fmDeviationBefore);
        sendCommand(s, radio::kLeaveMenu);
    }
}

namespace {

// Q: the radio left as it was found, and the loop ends.
void quitKey(PanelState& s) {
    s.running = 0;
    playPrompt(s, "quit");
    const int linked = s.connected;
    leaveRadioAsFound(s);
    if (linked != 0) {
        sendCommand(s, radio::kReceive);
    }
}

bool isAdjusting(const PanelState& s) {
    return static_cast<int>(s.inputMode) > static_cast<int>(InputMode::Band);
}

// Up and Down: a setting's step, a band's step, or a frequency step that
// the step section sends. A frequency step that was refused sends nothing.
Then arrowKey(PanelState& s, bool up) {
    const bool frequencyStep = s.inputMode == InputMode::Idle;
    const int before = s.frequencyHz;
    if (up) {
        stepUp(s);
    } else {
        stepDown(s);
    }
    if (isAdjusting(s) || (frequencyStep && s.frequencyHz == before)) {
        return Then::Stop;
    }
    return Then::Continue;
}

// The key table, in its order: the first rows that apply act, and each says
// whether the chain stops or goes on towards the step section.
Then keyTable(PanelState& s) {
    const int key = s.keyCode;
    // Keyer mode holds the radio at 0 W: every other key leaves it first,
    // so that no row (Q, F6, F9, a band's recall) runs with the power down.
    if (s.inputMode == InputMode::Keyer && key != vk::kUp && key != vk::kDown && key != vk::kK) {
        leaveKeyer(s);
    }
    if (key == vk::kX && s.inputMode == InputMode::Band) {
        bandXKey(s);
        return Then::Stop;
    }
    if (key == vk::kU && s.inputMode == InputMode::Band) {
        bandUKey(s);
        return Then::Stop;
    }
    if (key == vk::kF6 && !audioPeakFilterKey(s)) {
        return Then::Stop;
    }
    if (key == vk::kF9) {
        monitorKey(s);
        return Then::Stop;
    }
    if (key == vk::kQ) {
        quitKey(s);
        return Then::Stop;
    }
    if (key == vk::kK) {
        keyerKey(s);
        return Then::Stop;
    }
    if (key == vk::kSpace) {
        transmitKey(s);
        return Then::Stop;
    }
    if (key == vk::kL) {
        nbLevelKey(s);
        return Then::Stop;
    }
    if (key == vk::kSlash || key == vk::kN) {
        menuNumberKey(s);
        return Then::Stop;
    }
    if (key == vk::kO) {
        optionsKey(s);
        return Then::Stop;
    }
    if (key == vk::kA) {
        afGainKey(s);
        return Then::Stop;
    }
    if (key == vk::kC) {
        channelStoreKey(s);
    }
    if (key == vk::kG) {
        channelRecallKey(s);
    }
    if (key == vk::kU) {
        // No channel recall to step on from.
        return Then::Stop;
    }
    if (key == vk::kE) {
        startFrequencyEntry(s);
    }
    if (key == vk::kPeriod) {
        entryPointKey(s);
        return Then::Stop;
    }
    if (key == vk::kEnter) {
        if (s.inputMode == InputMode::MenuNumber) {
            menuNumberEnter(s);
            return Then::Stop;
        }
        if (s.inputMode == InputMode::MenuValue) {
            menuValueEnter(s);
            return Then::Stop;
        }
        if (s.entryNumber != 999) {
            enterTypedFrequency(s);
            return Then::Stop;
        }
    }
    if (key == vk::kV && !splitKey(s)) {
        return Then::Stop;
    }
    if (key == vk::kZ) {
        zeroKey(s);
        return Then::Stop;
    }
    if (key == vk::kF1) {
        togglePreamp(s);
    }
    if (key == vk::kF2) {
        toggleAttenuator(s);
    }
    if (key == vk::kF3) {
        toggleNoiseBlanker(s);
    }
    if (key == vk::kF4) {
        toggleNoiseReduction(s);
    }
    if (key == vk::kF5) {
        toggleApfNotch(s);
    }
    if (key == vk::kF12) {
        tunerKey(s);
        return Then::Stop;
    }
    if (key == vk::kMinus && s.inputMode == InputMode::Band) {
        bandMinusKey(s);
        return Then::Stop;
    }
    if (vk::isDigit(key)) {
        handleDigitKey(s);
        if (s.inputMode != InputMode::MenuNumber && s.inputMode != InputMode::MenuValue) {
            s.inputMode = InputMode::Idle;
        }
        return Then::Stop;
    }
    if (key == vk::kH) {
        // The help plays on while the chain goes on; the next prompt cuts it off.
        playPrompt(s, "help.wav", true);
    }
    if (key == vk::kF) {
        frequencyReadout(s);
        return Then::Stop;
    }
    if (key == vk::kP) {
        powerKey(s);
        return Then::Stop;
    }
    if (key == vk::kR) {
        rfGainKey(s);
    }
    if (key == vk::kS && !meterKey(s)) {
        return Then::Stop;
    }
    if (key == vk::kT) {
        tuneKey(s);
    }
    if (key == vk::kB) {
        bandKey(s);
        return Then::Stop;
    }
    if (key == vk::kW) {
        filterWidthKey(s);
        return Then::Stop;
    }
    if (key == vk::kX) {
        extendedKey(s);
        return Then::Stop;
    }
    if (s.inputMode == InputMode::Extended) {
        extendedRow(s);
        return Then::Stop;
    }
    if (key == vk::kM) {
        modeKey(s);
        return Then::Stop;
    }
    if (key == vk::kUp) {
        return arrowKey(s, true);
    }
    if (key == vk::kDown) {
        return arrowKey(s, false);
    }
    return Then::Continue;
}

}  // namespace

void keyDown(PanelState& s, int virtualKey) {
    // Auto-repeat, and a second key pressed while the first is held, are dropped.
    if (s.keyHeld != 0) {
        return;
    }
    s.keyCode = virtualKey;
    if (s.keyCode == vk::kShift) {
        return;
    }
    // keyHeld keeps the key's code as it arrived, the code its key up carries.
    s.keyHeld = virtualKey;
    writeDebugRecord(s, "*", std::string(1, static_cast<char>(virtualKey)));
    s.keyCode = translateKeypad(s.keyCode);
    if (s.tuning == 1 && s.keyCode != vk::kT && s.keyCode != vk::kS && s.keyCode != vk::kQ) {
        playPrompt(s, "ton");
        return;
    }
    // Space still ends a transmission when the link counts as lost.
    const bool endsTransmit = s.keyCode == vk::kSpace && s.transmitState > 0;
    if (s.connected == 0 && s.keyCode != vk::kQ && !endsTransmit) {
        playPrompt(s, "nc");
        return;
    }
    s.keyCode = translateBrackets(s.keyCode);
    if (s.inputMode == InputMode::NbLevel && s.keyCode != vk::kL && s.keyCode != vk::kUp &&
        s.keyCode != vk::kDown) {
        s.inputMode = InputMode::Idle;
    }
    if (s.keyCode == vk::kU && s.channelCursor >= 0 && s.channelCursor <= 9) {
        nextChannelKey(s);
        return;
    }
    s.channelCursor = kNoChannel;
    if (s.inputMode == InputMode::MenuValue && !vk::isDigit(s.keyCode) && s.keyCode != vk::kEnter) {
        // An entry abandoned between its two Enters: the radio's menu is
        // left before the key does what it does.
        leaveMenu(s);
        s.inputMode = InputMode::Idle;
    }
    if (keyTable(s) == Then::Stop) {
        return;
    }
    frequencyStepSection(s);
}

void keyUp(PanelState& s, int virtualKey) {
    // Releasing Shift, or a key that was dropped while another was held,
    // leaves the hold: the held key's auto-repeat stays dropped.
    if (virtualKey == s.keyHeld) {
        s.keyHeld = 0;
    }
}

}  // namespace vorlin
