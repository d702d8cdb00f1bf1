#include "panel/status_poll.h"

#include <string>

#include "display/status_window.h"
#include "link/cat.h"
#include "link/debug_log.h"
#include "panel/pass_through.h"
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

// Reads what the radio sent and hands a frequency, S-meter or SWR reply on;
// anything else is logged and left unused.
void takePollReply(PanelState& s) {
    std::string bytes;
    s.platform.comRead(s.radioPort, bytes, 255);
    s.replyText = bytes;
    writeDebugRecord(s, "RX=", s.replyText.view());
    if (s.replyText.startsWith("FA") || s.replyText.startsWith("FB")) {
        showFrequencies(s);
    } else if (s.replyText.startsWith("BG")) {
        showSMeter(s);
    } else if (s.replyText.startsWith("SW")) {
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
    } else if (s.relayPort > 0 && s.platform.comBytesWaiting(s.radioPort) > 0) {
        // A reply to the last poll that came after the tick waiting for it
        // gave up: take it as the poll would, before the pass-through's next
        // command, which would otherwise read it as its own answer.
        s.missedReplies = 0;
        takePollReply(s);
    }

    if (s.relayPort > 0) {
        relayPassThrough(s);
    }
    if (s.replyAwaited != 0) {
        return;
    }

    if (s.pollPhase == 0) {
        s.commandText = s.splitState > 0 ? "FB" : "FA";
    } else {
        s.commandText = (s.tuning == 1 || s.transmitState > 0) ? "SW" : "BG";
    }
    s.pollPhase = 1 - s.pollPhase;
    sendCommand(s);
    s.replyAwaited = 1;
}

}  // namespace vorlin
