// The 50 ms poll: what each tick asks the radio, what it does with the
// answer, when the link counts as lost and found again, and the S key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "fake/scripted_radio.h"
#include "key_session.h"
#include "keys/settings_keys.h"
#include "link/debug_log.h"
#include "panel/status_poll.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using testing::ScriptedRadio;
using Lines = std::vector<std::string>;

struct StatusPoll : ::testing::Test {
    FakePlatform fake;
    PanelState s{fake};
    ScriptedRadio radio = ScriptedRadio::k3();

    void SetUp() override {
        connectRadio(fake, s, radio);
        s.modeCode = kModeLsb;
        s.frequencyText = "   7.100000";
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            pollTick(s);
        }
    }
    // One tick that finds this answer to its outstanding poll.
    void answer(const std::string& reply) { answerTo(reply.substr(0, 2), reply); }
    void answerTo(const std::string& poll, const std::string& bytes) {
        s.replyAwaited = 1;
        s.pollQuery = poll;
        s.previousPollQuery.clear();  // no earlier poll whose answer may come late
        fake.radioSends(1, bytes);
        pollTick(s);
    }
};

TEST_F(StatusPoll, FirstFrequencyReplyAnnouncesTheConnectionThenPollsAlternate) {
    ticks(4);
    EXPECT_EQ(fake.session(1), (Lines{"> FA;", "say 7", "say point", "say 1", "say mhz", "say lsb.wav",
                                      "say connected", "> BG;", "> FA;", "> BG;"}));
    EXPECT_EQ(s.connected, 1);
    EXPECT_EQ(s.frequencyHz, 7100000);
    EXPECT_EQ(s.sMeterText, "5");
}

TEST_F(StatusPoll, PollFollowsSplitTuneAndTransmit) {
    struct Row {
        const char* name;
        int split, tuning, transmit;
        Lines polls;
    } rows[] = {
        {"receiving", 0, 0, 0, {"FA;", "BG;"}},
        {"split", 2, 0, 0, {"FB;", "BG;"}},
        {"tuning", 0, 1, 0, {"FA;", "SW;"}},
        {"transmitting", 0, 0, 11, {"FA;", "SW;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform f;
        PanelState p{f};
        f.port(1);
        p.radioPort = 1;
        f.comOpen(1, 38400);
        p.connected = 1;
        p.splitState = r.split;
        p.tuning = r.tuning;
        p.transmitState = r.transmit;
        // Nothing answers: every second tick sends the next poll.
        for (int i = 0; i < 4; ++i) {
            pollTick(p);
        }
        EXPECT_EQ(f.written(1), r.polls);
    }
}

TEST_F(StatusPoll, SuspendedPollSendsAndReadsNothing) {
    s.pollSuspended = 1;
    fake.radioSends(1, "FA00014074000;");
    s.replyAwaited = 1;
    ticks(3);
    EXPECT_TRUE(fake.written(1).empty());
    EXPECT_EQ(fake.port(1).incoming, "FA00014074000;");
}

TEST_F(StatusPoll, UnusedReplyCostsOneMissedTickBeforeTheNextPoll) {
    s.connected = 1;
    answer("?;");
    EXPECT_EQ(s.replyAwaited, 1);
    EXPECT_TRUE(fake.written(1).empty());
    pollTick(s);  // nothing waiting: one miss
    EXPECT_EQ(s.missedReplies, 1);
    EXPECT_TRUE(fake.written(1).empty());
    pollTick(s);
    EXPECT_EQ(fake.written(1), (Lines{"FA;"}));
}

// After 20 polls without an answer the link counts as lost; the first
// frequency reply afterwards announces it again with the frequency it answered.
TEST_F(StatusPoll, LostLinkAfterTwentyUnansweredPollsAndConnectedAgain) {
    radio.answers["FA;"] = "FA00014074000;";
    ticks(2);
    ASSERT_EQ(s.connected, 1);
    radio.silent = true;  // the S-meter answer already sent is still read
    fake.clearJournal();

    int polls = 0;
    for (int i = 0; i < 100 && s.connected == 1; ++i) {
        const auto before = fake.written(1).size();
        pollTick(s);
        polls += static_cast<int>(fake.written(1).size() - before);
    }
    EXPECT_EQ(s.connected, 0);
    EXPECT_EQ(polls, 20);
    EXPECT_TRUE(fake.said().empty());

    ticks(10);  // still polling, still nothing said
    EXPECT_EQ(s.connected, 0);
    EXPECT_TRUE(fake.said().empty());

    radio.silent = false;
    radio.answers["FA;"] = "FA00014075000;";
    for (int i = 0; i < 10 && s.connected == 0; ++i) {
        pollTick(s);
    }
    EXPECT_EQ(s.connected, 1);
    EXPECT_EQ(s.missedReplies, 0);
    EXPECT_EQ(fake.said(), (Lines{"1", "4", "point", "0", "7", "5", "mhz", "lsb.wav", "connected"}));
    EXPECT_EQ(s.frequencyText, "   14.075000");
}

TEST_F(StatusPoll, SwrPeakIsHeldFromTheThirdReadingOfATransmission) {
    s.connected = 1;
    s.transmitState = 10;
    s.swrSkip = 2;
    struct Row {
        const char* reply;
        const char* held;
    } rows[] = {
        {"SW030;", "030"},  // first reading after transmit: taken as it is
        {"SW015;", "015"},  // second: taken as it is
        {"SW012;", "015"},  // lower: the peak stays
        {"SW025;", "025"},  // higher: new peak
        {"SW025;", "025"}, {"SW009;", "025"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.reply);
        answer(r.reply);
        EXPECT_EQ(s.swrText, r.held);
        EXPECT_EQ(s.replyAwaited, 1);  // the next tick clears it
    }
    EXPECT_EQ(s.swrSkip, 0);
    EXPECT_TRUE(fake.said().empty());  // a transmission collects its peak silently
}

// A radio with auto-info on (its owner's power-up setting, or a CAT program
// on the pass-through) sends frames nobody asked for between the answers.
// Only the answer to the poll is taken.
TEST_F(StatusPoll, FramesTheRadioSentUnaskedAreNeverTaken) {
    const std::string info = "IF00021200000     +000000 0002000001 ;";
    struct Row {
        const char* name;
        const char* poll;
        std::string bytes;
        int frequencyHz;  // after the tick
        int sMeter;
    } rows[] = {
        {"info frame before the frequency", "FA", info + "FA00014074000;", 14074000, 0},
        {"frequency frame while the meter was asked", "BG", "FA00021200000;BG07;", 7100000, 7},
        {"only an info frame", "FA", info, 7100000, 0},
        {"K3 meter with its receive letter", "BG", info + "BG09R;", 7100000, 9},
        {"a frame cut off after the answer", "SW", "SW015;IF000212", 7100000, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        s.frequencyHz = 7100000;
        s.sMeterValue = 0;
        s.connected = 1;
        answerTo(r.poll, r.bytes);
        EXPECT_EQ(s.frequencyHz, r.frequencyHz);
        EXPECT_EQ(s.sMeterValue, r.sMeter);
    }
    EXPECT_EQ(s.swrText, "015");
}

// A radio slower than a tick answers each poll after the next went out: the
// late answer to the poll before is still the poll's own, and is taken.
TEST_F(StatusPoll, ALateAnswerToThePollBeforeIsTaken) {
    radio.silent = true;
    ticks(1);  // FA asked
    ticks(2);  // a missed tick, then BG asked
    ASSERT_EQ(fake.written(1), (Lines{"FA;", "BG;"}));
    fake.radioSends(1, "FA00014074000;");
    pollTick(s);
    EXPECT_EQ(s.frequencyHz, 14074000);
    EXPECT_EQ(s.connected, 1);
}

// Polls the radio held back through a band change come back answered
// together: the new frequency among them is shown at once, although the
// poll just read asked for the meter.
TEST_F(StatusPoll, PollsAnsweredTogetherAfterABandChangeShowTheNewFrequency) {
    radio.silent = true;
    ticks(1);  // FA asked
    ticks(2);  // a missed tick, then BG asked
    ASSERT_EQ(fake.written(1), (Lines{"FA;", "BG;"}));
    fake.radioSends(1, "FA00014076000;BG05;");
    pollTick(s);
    EXPECT_EQ(s.frequencyHz, 14076000);
    EXPECT_EQ(s.sMeterValue, 5);
}

TEST_F(StatusPoll, TuneAnnouncesEverySwrReading) {
    s.connected = 1;
    s.tuning = 1;
    s.swrReport = 1;
    answer("SW015;");
    answer("SW012;");
    EXPECT_EQ(fake.said(), (Lines{"SWR", "1", "point", "5", "21", "1", "point", "2"}));
    EXPECT_EQ(s.swrText, "012");
}

TEST_F(StatusPoll, SMeterHoldsItsPeakForSevenLowerReadings) {
    s.connected = 1;
    radio.silent = true;  // only the readings below come in
    answer("BG07;");
    for (int i = 0; i < 8; ++i) {
        answer("BG03;");
    }
    Lines meter;
    for (const auto& d : fake.drawn()) {
        if (d.rfind("800,45 S", 0) == 0) {
            meter.push_back(d.substr(7));
        }
    }
    EXPECT_EQ(meter, (Lines{"S7", "S7", "S7", "S7", "S7", "S7", "S7", "S7", "S3"}));
    EXPECT_EQ(s.sMeterValue, 3);
}

TEST_F(StatusPoll, TickLogsWhatItReads) {
    s.debugEnabled = 1;
    openDebugLog(s);
    ticks(2);
    const Lines log = fake.fileLines("debug.dat");
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "TX=FA;");
    EXPECT_EQ(log[2], "RX=FA00007100000;");
    EXPECT_EQ(log[3], "TX=BG;");
}

TEST_F(StatusPoll, MeterKeySpeaksSwrWhileTuningOrTransmittingElseTheSMeter) {
    struct Row {
        const char* name;
        int tuning, transmit;
        bool continues;
        Lines said;
    } rows[] = {
        {"receiving above S9", 0, 0, true, {"s.wav", "9.wav", "plus"}},
        {"tuning", 1, 0, false, {"SWR", "1", "point", "5", "21"}},
        {"transmitting", 0, 12, false, {"SWR", "1", "point", "5", "21"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform f;
        PanelState p{f};
        p.tuning = r.tuning;
        p.transmitState = r.transmit;
        p.swrText = "015";
        p.sMeterText = "9";
        p.sMeterValue = 12;
        EXPECT_EQ(meterKey(p), r.continues);
        EXPECT_EQ(f.said(), r.said);
    }
}

// The operator's S key between polls: while receiving it reads out the
// S-meter the last "BG" answer left and the key chain then resends the
// frequency; while transmitting it reads out the held SWR peak and stops.
TEST(StatusPollSession, SKeyReadsWhatThePollLastTook) {
    testing::Panel p;
    p.radio.answers["FA;"] = "FA00007100000;";
    p.radio.answers["BG;"] = "BG07;";
    p.radio.answers["SW;"] = "SW012;";
    const auto tick = [&p] { handleMainWindowMessage(p.s, kWmTimer, 1); };
    tick();
    tick();
    tick();
    EXPECT_EQ(p.sent(), (Lines{"FA;", "BG;", "FA;"}));
    p.clear();
    p.press({vk::kS});
    EXPECT_EQ(p.session(), (Lines{"say s.wav", "say 7.wav", "> FA00007100000;"}));

    p.s.transmitState = 10;
    p.s.swrSkip = 2;
    tick();
    tick();
    tick();
    p.clear();
    p.press({vk::kS});
    EXPECT_EQ(p.session(), (Lines{"say SWR", "say 1", "say point", "say 2", "say 21"}));
}

// Firmware older than "SW" refuses it: S while transmitting says there is no
// reading, no SWR is announced, and the poll asks for the frequency instead.
TEST(StatusPollSession, ARadioWithoutSwrSaysItHasNoReading) {
    testing::Panel p;
    p.radio.answers["SW;"] = "?;";
    p.s.transmitState = 10;
    p.s.swrReport = 1;
    const auto tick = [&p] { handleMainWindowMessage(p.s, kWmTimer, 1); };
    for (int i = 0; i < 10; ++i) {
        tick();
    }
    const Lines sent = p.sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "SW;"), 1);
    EXPECT_GE(std::count(sent.begin(), sent.end(), "FA;"), 5);
    EXPECT_EQ(p.s.swrUnknown, 1);
    p.clear();
    p.press({vk::kS});
    EXPECT_EQ(p.said(), (Lines{"SWR", "noread"}));

    // S before the poll asked: the key asks the radio itself.
    testing::Panel early;
    early.radio.answers["SW;"] = "?;";
    early.s.transmitState = 10;
    early.press({vk::kS});
    EXPECT_EQ(early.session(), (Lines{"> SW;", "say delay", "say delay", "say SWR", "say noread"}));
}

// The K3's bargraph: "BG05R;" is S units, "BG09T;" a transmit reading that
// is not; in CW with the tuning aid on (the display's CWT icon) the bars are
// the tuning aid, and S says there is no S-meter reading.
TEST(StatusPollSession, TheK3sBargraphIsReadAsItIsMeant) {
    testing::Panel p;
    p.s.sMeterText.clear();
    p.radio.queued["BG;"] = {"BG05R;", "BG09T;"};
    const auto tick = [&p] { handleMainWindowMessage(p.s, kWmTimer, 1); };
    for (int i = 0; i < 3; ++i) {
        tick();
    }
    EXPECT_EQ(p.s.sMeterText, "5");
    tick();
    tick();
    EXPECT_EQ(p.s.sMeterText, "5");

    p.showing(7030000, kModeCw);
    p.radio.answers["DS;"] = ScriptedRadio::display(8);
    p.clear();
    p.press({vk::kS});
    EXPECT_EQ(p.session(), (Lines{"> K31;", "> DS;", "say delay", "> K30;", "say s.wav", "say noread",
                                  "> FA00007030000;"}));
    EXPECT_EQ(p.s.cwTuningAidOn, 1);

    p.radio.answers["DS;"] = ScriptedRadio::display(0);
    p.clear();
    p.press({vk::kS});
    EXPECT_EQ(p.said(), (Lines{"delay", "s.wav", "5.wav"}));
}

}  // namespace
}  // namespace vorlin
