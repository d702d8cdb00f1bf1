#include "controls/repeater.h"

#include <string>

#include "link/cat.h"
#include "link/radio_commands.h"
#include "link/radio_models.h"
#include "link/radio_timing.h"
#include "speech/speech.h"

namespace vorlin {

namespace {

// The offset steps simplex, minus, plus: two presses reach any state, and a
// third allows for one lost.
constexpr int kMaxCorrections = 3;
constexpr int kMaxUnansweredQueries = 5;

// A second press goes out without storing the command again, so it carries a
// second ";" (an empty command the radio ignores).
void pressTwice(PanelState& s, std::string_view command) {
    sendCommand(s, command);
    sendCommand(s);
}

}  // namespace

void setRepeaterOffset(PanelState& s) {
    const std::string_view press = modelOf(s).repeaterOffsetSwitch;
    if (press.empty()) {
        // The KX2 has no offset switch (its SWH18 is SPLIT), nor 6 m.
        playPrompt(s, "invalid");
        return;
    }
    readIconStatus(s);

    // The switch steps the radio's own offset, which the operator sets in the
    // radio's menu; "RO" is the RIT/XIT offset and is never sent for it.
    if (s.repeaterState == 0) {
        sendCommand(s, press);
        s.repeaterState = 1;
        if (s.bandIndex == kBand6m && s.repeaterOffsetText.startsWith("+")) {
            sendCommand(s);
            s.repeaterState = 2;
        }
    } else if (s.repeaterState == 1) {
        pressTwice(s, press);
        s.repeaterState = 0;
    } else {
        sendCommand(s, press);
        s.repeaterState = 0;
    }

    playPrompt(s, "repeater");
    playPrompt(s, s.repeaterState > 0 ? "on" : "off");
}

void readIconStatus(PanelState& s) {
    const bool due = s.offsetCheckedBands == 0 || (s.offsetCheckedBands == 1 && s.bandIndex == kBand6m) ||
                     (s.offsetCheckedBands == 2 && s.bandIndex == kBand10m);
    const std::string_view press = modelOf(s).repeaterOffsetSwitch;
    if (!due || press.empty()) {
        return;
    }
    if (s.bandIndex == kBand10m) {
        s.offsetCheckedBands += 1;
    } else if (s.bandIndex == kBand6m) {
        s.offsetCheckedBands += 2;
    }

    int corrections = 0;
    int unanswered = 0;
    // The offset bits as the last correction found them, and how long ago
    // it was pressed: a radio slow to show a press is given the switch
    // settle time before it is pressed again.
    int bitsAtPress = -1;
    int sincePressMs = 0;
    while (true) {
        const auto status =
            askRadio(s, radio::kIconQuery, 5, AnswerValue::Bytes);  // "IC" and five status bytes
        sincePressMs += timing::kPauseMs;
        if (!status) {
            if (++unanswered >= kMaxUnansweredQueries) {
                // The radio does not say: leave the offset as the program has it.
                playPrompt(s, "nc");
                return;
            }
            continue;
        }
        // Fourth status byte: its two low bits show a "+" or "-" offset.
        const int offsetBits = static_cast<unsigned char>((*status)[3]) & radio::kIconOffsetMask;
        if (offsetBits == 0) {
            return;
        }
        if (offsetBits == bitsAtPress && sincePressMs < timing::kSwitchSettleMs) {
            continue;
        }
        if (s.repeaterState == 1) {
            pressTwice(s, press);
        } else {
            sendCommand(s, press);
        }
        bitsAtPress = offsetBits;
        sincePressMs = 0;
        if (++corrections >= kMaxCorrections) {
            s.repeaterState = 0;
            return;
        }
    }
}

}  // namespace vorlin
