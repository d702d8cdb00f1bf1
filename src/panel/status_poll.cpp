#include "panel/status_poll.h"

#include <optional>
#include <string>

#include "core/answers.h"
#include "display/status_window.h"
#include "link/cat.h"
#include "link/debug_log.h"
#include "link/radio_models.h"
#include "speech/spoken_values.h"

namespace vorlin {

namespace {

// Replies in a row with nothing waiting before the link counts as lost.
constexpr int kMaxMissedReplies = 19;

// An "SW" reply: the SWR in tenths. While transmitting (after the first
// readings, which may still carry the receive value) only a higher reading
// replaces the held one.
void takeSwrReply(PanelState& s) {
    const std::string reading = s.replyText.mid(3, 3);
    if (s.transmitState > 0 && s.swrSkip == 0) {
        if (numberOf(s.swrText) < numberOf(reading)) {
            s.swrText = reading;
        }
    } else {
        s.swrText = reading;
    }
    if (s.swrReport > 0) {
        speakSwr(s);
    }
    if (s.swrSkip > 0) {
        --s.swrSkip;
    }
}

// The complete answer to the poll in what was read, as the radio sent it
// ("FA00014074000;"), or nothing. The read may also hold frames the radio
// sent unasked (auto-info, which a pass-through client may switch on) or
// the end of an earlier answer; they are passed over.
std::optional<std::string> pollAnswer(const std::string& bytes, const std::string& query) {
    std::optional<std::string> value;
    if (query == "FA" || query == "FB") {
        value = answerDigits(bytes, query, 11);
    } else if (query == "SW") {
        value = answerDigits(bytes, query, 3);
    } else if (query == "BG") {
        value = answerDigits(bytes, query, 2);
        if (!value) {
            // The K3 adds "R" or "T" for receive or transmit.
            const auto marked = answerBytes(bytes, query, 3);
            if (marked && (marked->back() == 'R' || marked->back() == 'T')) {
                value = marked;
            }
        }
    }
    if (!value) {
        return std::nullopt;
    }
    return query + *value + ";";
}

// Reads what the radio sent and hands the answer to the poll on; anything
// else is logged and left unused.
void takePollReply(PanelState& s) {
    std::string bytes;
    s.platform.comRead(s.radioPort, bytes, 255);
    s.replyText = bytes;
    writeDebugRecord(s, "RX=", s.replyText.view());
    // Polls held back by a band change (the radio's, or another program's)
    // are answered together once it ends: when the poll before asked for the
    // frequency, its newest answer is shown even though this poll asked for
    // a meter, so that F never speaks the frequency from before the change.
    const std::string vfo = s.splitState > 0 ? "FB" : "FA";
    if (s.pollQuery != vfo && s.previousPollQuery == vfo) {
        if (const auto frequency = pollAnswer(bytes, vfo)) {
            const int awaited = s.replyAwaited;
            s.replyText = *frequency;
            showFrequencies(s);
            s.replyAwaited = awaited;
            s.replyText = bytes;
        }
    }
    // The answer to this poll, or a late one to the poll before: a radio
    // slower than a tick answers each poll after the next went out.
    std::string query = s.pollQuery;
    auto answer = pollAnswer(bytes, query);
    if (!answer && !s.previousPollQuery.empty()) {
        query = s.previousPollQuery;
        answer = pollAnswer(bytes, query);
    }
    if (!answer) {
        // A radio whose firmware predates "SW" refuses it: it has no SWR
        // reading to give, and is not asked again.
        if (s.pollQuery == "SW" && lastFrame(bytes, "?")) {
            s.swrUnknown = 1;
        }
        return;
    }
    if (query == s.pollQuery && s.pollAfterBandChange == 1) {
        s.bandChangeMayPend = 0;
    }
    s.replyText = *answer;
    if (query == "FA" || query == "FB") {
        showFrequencies(s);
    } else if (query == "BG") {
        // The K3's "T" marks a transmit reading (power bars), and in CW with
        // its tuning aid on the bars are the tuning aid: neither is S units.
        const bool transmitReading = answer->at(4) == 'T';
        if (!transmitReading && !showsTuningAid(s)) {
            showSMeter(s);
        }
    } else {
        takeSwrReply(s);
    }
}

}  // namespace

void pollTick(PanelState& s) {
    if (s.pollSuspended == 1) {
        return;
    }
    if (s.replyAwaited == 1) {
        if (s.platform.comBytesWaiting(s.radioPort) <= 0) {
            s.replyAwaited = 0;
            if (++s.missedReplies > kMaxMissedReplies) {
                s.connected = 0;
                s.missedReplies = kMaxMissedReplies;
            }
            return;
        }
        s.missedReplies = 0;
        takePollReply(s);
    }
    if (s.replyAwaited != 0) {
        return;
    }

    const bool sending = s.tuning == 1 || s.transmitState > 0;
    if (s.pollPhase == 0 || (sending && s.swrUnknown == 1)) {
        s.commandText = s.splitState > 0 ? "FB" : "FA";
    } else {
        s.commandText = sending ? "SW" : "BG";
    }
    s.pollPhase = 1 - s.pollPhase;
    sendCommand(s);
    s.previousPollQuery = s.pollQuery;
    s.pollQuery = s.commandText.left(2);
    s.pollAfterBandChange = s.bandChangeMayPend;
    s.replyAwaited = 1;
}

}  // namespace vorlin
