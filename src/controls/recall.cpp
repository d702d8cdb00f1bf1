#include "controls/recall.h"

#include <climits>
#include <string>

#include "controls/on_off.h"
#include "controls/repeater.h"
#include "core/frequency_text.h"
#include "display/status_window.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "link/radio_models.h"
#include "memory/band_memory.h"
#include "speech/speech.h"
#include "speech/spoken_values.h"

namespace vorlin {

namespace {

constexpr int kStore = 1;
constexpr int kRecall = 2;

// The preamplifier ends as the record's last character says: togglePreamp
// inverts preampOn, so it is set to the opposite first.
void applyPreamp(PanelState& s, const Text& record) {
    s.preampOn = record.right(1) == "0" ? 1 : 0;
    togglePreamp(s);
}

void storeChannel(PanelState& s, int slot) {
    s.channelAction = 0;
    // Before the first frequency reply the VFO texts hold bare digits; a
    // record made from them would put every field in the wrong place.
    if (!isStoredFrequencyReply(s.vfoAText) || !s.vfoAText.startsWith("FA") ||
        !isStoredFrequencyReply(s.vfoBText)) {
        speakDigits(s, std::to_string(slot));
        playPrompt(s, "invalid");
        return;
    }
    const std::string mode = std::to_string(s.modeCode);
    const std::string band = std::to_string(s.bandIndex);
    std::string record;
    record += s.repeaterState == 0 ? '0' : '1';
    record += mode.back();
    record += s.bandIndex > 9 ? '1' : '0';
    record += band.back();
    record += s.vfoAText.view();
    record += s.vfoBText.view();
    // The band's preamplifier digit; outside the bands there is no record,
    // and the preamplifier's present state stands in for it.
    if (const Text* band = bandRecord(s, s.bandIndex); band != nullptr && !band->empty()) {
        record += band->right(1);
    } else {
        record += s.preampOn == 1 ? '1' : '0';
    }
    if (Text* channel = channelRecord(s, slot)) {
        *channel = record;
    }
    speakDigits(s, std::to_string(slot));
    playPrompt(s, "ok");
}

void recallChannel(PanelState& s, int slot) {
    s.channelAction = 0;
    if (s.splitState > 0) {
        s.splitState = 0;
        sendSplitOff(s);
    }
    const std::string_view offsetSwitch = modelOf(s).repeaterOffsetSwitch;
    if (s.repeaterState > 0 && !offsetSwitch.empty()) {
        sendCommand(s, offsetSwitch);
        if (s.repeaterState == 1) {
            sendCommand(s);  // the second press, sent as it stands
        }
    }
    s.repeaterState = 0;
    speakDigits(s, std::to_string(slot));
    const Text* channel = channelRecord(s, slot);
    const Text record = channel != nullptr ? *channel : Text("9");
    if (record.at(1) == '9') {
        playPrompt(s, "invalid");
        return;
    }
    playPrompt(s, "ok");
    s.channelCursor = slot;
    sendCommand(s, record.mid(5, 13));
    const Text digits = record.mid(7, 11);
    s.frequencyHz = numberOf(digits);
    s.frequencyText = digits.mid(2, 4) + "." + digits.mid(6, 6);
    speakFrequency(s);
    // Unlike the band table, 54 MHz still counts as 6 m here.
    s.bandIndex = bandOfWholeMhz(numberOf(record.mid(10, 2)), kNoBand, 54);
    s.modeCode = numberOf(record.mid(2, 1));
    showMode(s);
    speakMode(s);
    if (record.at(1) == '1') {
        setRepeaterOffset(s);
    }
    applyPreamp(s, record);
}

void bandByDigit(PanelState& s, int digit) {
    const int band = digit == 0 ? 10 : digit;
    if (band < modelOf(s).lowestBand) {
        // The KX2 has no 160 m.
        playPrompt(s, "invalid");
        s.inputMode = InputMode::Idle;
        return;
    }
    s.bandIndex = band;
    recallBandRecord(s);
}

}  // namespace

void recallBandRecord(PanelState& s) {
    if (s.splitState > 0) {
        sendSplitOff(s);
        s.splitState = 0;
    }
    if (s.bandIndex < 1) {
        s.bandIndex = kGeneralBand;
    }
    if (s.bandIndex > 12) {
        s.bandIndex = 1;
    }
    if (s.repeaterState > 0) {
        setRepeaterOffset(s);
    }
    const Text record = *bandRecord(s, s.bandIndex);  // 1..12 from here on
    sendCommand(s, "F" + record.mid(3, 12));
    // The step keys work from the frequency just sent, not from the last
    // poll reply (still the old band's) until the next one arrives.
    s.frequencyHz = numberOf(record.mid(4, 11));
    s.modeCode = numberOf(record.mid(2, 1));
    showMode(s);
    if (record.at(1) == '5') {
        setRepeaterOffset(s);
    }
    applyPreamp(s, record);
    speakBand(s);
}

void handleDigitKey(PanelState& s) {
    if (s.keyCode < '0' || s.keyCode > '9') {
        return;
    }
    if (s.inputMode == InputMode::Idle && s.entryArmed == 0 && s.channelAction == 0) {
        return;
    }
    s.commandText.clear();
    const int digit = s.keyCode - '0';
    const std::string name(1, static_cast<char>(s.keyCode));
    if (s.inputMode == InputMode::MenuNumber) {
        s.menuNumberText += name;
        playPrompt(s, name);
        return;
    }
    if (s.inputMode == InputMode::MenuValue) {
        s.menuValueText += name;
        playPrompt(s, name);
    }
    if (s.channelAction == kStore) {
        s.keyCode = digit;
        storeChannel(s, digit);
        return;
    }
    if (s.channelAction == kRecall) {
        s.keyCode = digit;
        recallChannel(s, digit);
        return;
    }
    if (s.inputMode == InputMode::Idle) {
        // An entry of more digits than an int holds is already far too long
        // for a frequency; it is held at the largest value, which Enter refuses.
        const long long next = static_cast<long long>(s.entryNumber) * 10 + digit;
        s.entryNumber = next > INT_MAX ? INT_MAX : static_cast<int>(next);
        playPrompt(s, name);
        return;
    }
    if (s.inputMode == InputMode::Band) {
        bandByDigit(s, digit);
    }
}

}  // namespace vorlin
