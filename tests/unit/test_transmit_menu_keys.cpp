// Transmit, tune and keyer keys, and the radio's menu by number.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "unit/key_session.h"

namespace vorlin {
namespace {

using testing::Lines;
using testing::Panel;
using testing::ScriptedRadio;
using namespace vk;

TEST(TransmitKey, SpaceParksTheSwrSettingWhileTransmitting) {
    Panel p;
    p.s.swrReport = 1;
    p.press({kSpace});
    EXPECT_EQ(p.session(), (Lines{"say tx", "say on", "> TX;"}));
    EXPECT_EQ(p.s.transmitState, 11);
    EXPECT_EQ(p.s.swrReport, 0);
    EXPECT_EQ(p.s.swrSkip, 2);
    p.clear();
    p.press({kSpace});
    EXPECT_EQ(p.session(), (Lines{"> RX;", "say tx", "say off"}));
    EXPECT_EQ(p.s.transmitState, 0);
    EXPECT_EQ(p.s.swrReport, 1);
}

// S while transmitting speaks only a reading of this transmission: with no
// "SW" answer it says so, instead of a ratio without digits or the peak of
// an earlier transmission.
TEST(TransmitKey, SWithoutAReadingOfThisTransmissionSaysNoReading) {
    Panel p;
    p.s.swrText = "015";  // from an earlier transmission
    p.radio.silent = true;
    p.press({kSpace});
    p.clear();
    p.press({kS});
    EXPECT_EQ(p.said(), (Lines{"delay", "delay", "SWR", "noread"}));
    EXPECT_EQ(p.sent(), (Lines{"SW;"}));
    p.clear();
    p.radio.silent = false;
    p.press({kS});
    EXPECT_EQ(p.said(), (Lines{"delay", "SWR", "1", "point", "2", "21"}));
}

// An "IF" answer whose transmit flag (character 29) shows the radio
// transmitting ("1") or receiving ("0"). Characters 27 and 28 are always "00".
std::string infoReply(char transmitFlag) {
    std::string reply = "IF00007100000     +000000 0002000001 ;";
    reply[28] = transmitFlag;
    return reply;
}

Lines ifQueries(int n) {
    Lines lines;
    for (int i = 0; i < n; ++i) {
        lines.insert(lines.end(), {"> IF;", "say delay"});
    }
    return lines;
}

// The tuner's mode read from menu 23 before a tune, answered or not.
Lines tunerModeRead(bool answered = true) {
    return answered ? Lines{"> MN023;", "> MP;", "say delay", "> MN255;"}
                    : Lines{"> MN023;", "> MP;", "say delay", "say delay", "> MN255;"};
}

Lines concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// With a tuner, T is the radio's own tune: announced, its tap, a wait that
// sends nothing to the switches while the radio transmits, and "off" when
// the radio has stopped by itself. Nothing else is pressed at its end.
TEST(TuneKey, WithATunerTIsTheRadiosTuneFromItsTapToItsOwnEnd) {
    const struct {
        const char* name;
        ScriptedRadio radio;
        int model;
        const char* tap;
    } rows[] = {{"K3", ScriptedRadio::k3(), kModelK3, "> SWT19;"},
                {"KX2", ScriptedRadio::kx2(), kModelKx2, "> SWT20;"},
                {"KX3", ScriptedRadio::kx3(), kModelKx3, "> SWT44;"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(r.radio, r.model);
        p.s.atuInstalled = 1;
        p.radio.queued["IF;"] = {infoReply('1'), infoReply('1')};
        p.radio.answers["IF;"] = infoReply('0');
        p.press({kT});
        EXPECT_EQ(p.session(), concat({tunerModeRead(),
                                       {"say tune.wav", "say on.wav", r.tap},
                                       ifQueries(3),
                                       {"say tune.wav", "say off.wav", "> FA00007100000;"}}));
        EXPECT_EQ(p.s.tuning, 0);
    }
}

// A tuner bypassed at the radio does not tune: T says so and taps nothing.
TEST(TuneKey, ABypassedTunerIsNotTapped) {
    Panel p;
    p.s.atuInstalled = 1;
    p.s.atuAuto = 1;  // as read at start; bypassed at the radio since
    p.radio.answers["MP;"] = "MP001;";
    p.press({kT});
    EXPECT_EQ(p.session(), concat({tunerModeRead(), {"say tuner", "say off", "> FA00007100000;"}}));
    EXPECT_EQ(p.s.tuning, 0);
    EXPECT_EQ(p.s.atuAuto, 0);
}

// A tune short enough to end between two queries never shows transmitting:
// it counts as over after three quiet answers, but only those after the
// switch's settle time (500 ms) count, so a tune that starts late is waited
// for and "off" is never said while the radio transmits.
TEST(TuneKey, ATuneIsOverOnlyAfterTheSettleTime) {
    const struct {
        const char* name;
        std::vector<char> flags;  // IF's transmit flag, query by query
        int queries;
    } rows[] = {
        {"never seen transmitting", {}, 7},
        {"transmitting from 600 ms", {'0', '0', '0', '0', '0', '1', '1'}, 8},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(ScriptedRadio::kx3(), kModelKx3);
        p.s.atuInstalled = 1;
        for (const char flag : r.flags) {
            p.radio.queued["IF;"].push_back(infoReply(flag));
        }
        p.radio.answers["IF;"] = infoReply('0');
        p.press({kT});
        EXPECT_EQ(p.session(), concat({tunerModeRead(),
                                       {"say tune.wav", "say on.wav", "> SWT44;"},
                                       ifQueries(r.queries),
                                       {"say tune.wav", "say off.wav", "> FA00007100000;"}}));
    }
}

// A tune that does not end, or a radio that stops answering, is not waited
// for without end: the panel says so and tells the radio to receive.
TEST(TuneKey, TheWaitHasALimitAfterWhichTheCarrierIsEnded) {
    const struct {
        const char* name;
        bool silent;
        int queries;
    } rows[] = {{"tune never ends", false, 200}, {"radio silent", true, 10}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.s.atuInstalled = 1;
        p.radio.silent = r.silent;
        p.radio.answers["IF;"] = infoReply('1');
        p.press({kT});
        EXPECT_EQ(p.session(), concat({tunerModeRead(!r.silent),
                                       {"say tune.wav", "say on.wav", "> SWT19;"},
                                       ifQueries(r.queries),
                                       {"say tune.wav", "say invalid", "> RX;", "say tune.wav", "say off.wav",
                                        "> FA00007100000;"}}));
        EXPECT_EQ(p.s.tuning, 0);
    }
}

// TQ queries after "RX" and its 200 ms: "1" answers are a pause apart.
Lines tqQueries(const std::vector<char>& answers) {
    Lines lines{"> RX;", "say delay", "say delay"};
    for (const char a : answers) {
        lines.insert(lines.end(), {"> TQ;", "say delay"});
        if (a == '1') {
            lines.push_back("say delay");
        }
    }
    return lines;
}

// Without a tuner, T keys the radio's TUNE carrier, announced, and while it
// is on only T, S and Q are taken. T ends it with "RX" and says "off" only
// once the radio said it receives; the TUNE switch is never pressed again
// (on a radio that is just stopping that would key a fresh carrier). A radio
// that keeps transmitting is told "RX" once more and the tune stays on.
TEST(TuneKey, WithoutATunerTKeysTheTuneCarrierUntilTAgain) {
    const std::vector<char> stillOn(10, '1');
    const struct {
        const char* name;
        std::vector<char> tq;  // TQ answers after "RX"
        Lines end;
        int tuningAfter;
    } rows[] = {
        {"RX ends it",
         {'0'},
         concat({tqQueries({'0'}), {"say tune.wav", "say off.wav", "> FA00007100000;"}}),
         0},
        {"still transmitting just after RX",
         {'1', '1', '0'},
         concat({tqQueries({'1', '1', '0'}), {"say tune.wav", "say off.wav", "> FA00007100000;"}}),
         0},
        {"never stops", stillOn,
         concat({tqQueries(stillOn), {"> RX;", "say tune.wav", "say invalid", "> FA00007100000;"}}), 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(ScriptedRadio::kx3(), kModelKx3);
        p.s.atuInstalled = 0;
        p.press({kT});
        EXPECT_EQ(p.session(), (Lines{"say tune.wav", "say on.wav", "> SWH16;", "> FA00007100000;"}));
        EXPECT_EQ(p.s.tuning, 1);
        p.clear();
        p.press({kF1});
        EXPECT_EQ(p.session(), (Lines{"say ton"}));
        p.clear();
        for (const char a : r.tq) {
            p.radio.queued["TQ;"].push_back(std::string("TQ") + a + ";");
        }
        p.press({kT});
        EXPECT_EQ(p.session(), r.end);
        EXPECT_EQ(p.s.tuning, r.tuningAfter);
        const Lines sent = p.sent();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "SWH16;"), 0);
    }
}

// A radio whose firmware refuses "TQ" is asked with IF's transmit flag.
TEST(TuneKey, ARadioWithoutTqIsAskedWithIf) {
    Panel p(ScriptedRadio::kx3(), kModelKx3);
    p.s.tuning = 1;
    p.radio.answers["TQ;"] = "?;";
    p.radio.answers["IF;"] = infoReply('0');
    p.press({kT});
    EXPECT_EQ(p.session(), concat({{"> RX;", "say delay", "say delay", "> TQ;", "say delay", "say delay"},
                                   ifQueries(1),
                                   {"say tune.wav", "say off.wav", "> FA00007100000;"}}));
    EXPECT_EQ(p.s.transmitQueryRefused, 1);
}

// Closing the window never leaves the radio transmitting.
TEST(TuneKey, ClosingTheWindowEndsACarrier) {
    const struct {
        const char* name;
        int tuning, transmit;
    } rows[] = {{"TUNE carrier", 1, 0}, {"transmitting", 0, 10}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(ScriptedRadio::kx3(), kModelKx3);
        p.s.tuning = r.tuning;
        p.s.transmitState = r.transmit;
        p.radio.answers["IF;"] = infoReply('0');
        handleMainWindowMessage(p.s, kWmClose, 0);
        EXPECT_EQ(p.sent().front(), "RX;");
        EXPECT_EQ(p.s.tuning, 0);
        EXPECT_EQ(p.s.transmitState, 0);
        EXPECT_EQ(p.s.running, 0);
    }
}

TEST(KeyerKey, KTwiceKeepsThePowerFromBeforeTheFirstPress) {
    Panel p;
    p.showing(14200000, kModeUsb);
    p.press({kK, kK});
    EXPECT_EQ(p.s.inputMode, InputMode::Keyer);
    EXPECT_EQ(p.s.savedPower, 10);
    EXPECT_EQ(p.s.savedMode, kModeUsb);
    p.clear();
    p.press({kUp});  // the speed, still in keyer mode
    EXPECT_EQ(p.session(), (Lines{"> KS026;"}));
    EXPECT_EQ(p.s.inputMode, InputMode::Keyer);
    p.clear();
    p.press({kP});  // leaves keyer mode first, then selects the power
    EXPECT_EQ(p.session(), (Lines{"> PC010;", "> MD2;", "say keyer", "say off", "say Power", "say 1", "say 0",
                                  "say watts"}));
}

TEST(KeyerKey, InCwNoModeIsSentAndWithoutAnAnswer12WpmIsAssumed) {
    Panel p;
    p.radio.silent = true;
    p.showing(7030000, kModeCw);
    p.press({kK});
    EXPECT_EQ(p.sent(), (Lines{"PC000;", "KS;"}));
    Lines said{"Keyer"};
    said.insert(said.end(), 10, "delay");
    said.insert(said.end(), {"1", "2", "wpm"});
    EXPECT_EQ(p.said(), said);
    EXPECT_EQ(p.s.keyerSpeed, 12);
}

TEST(MenuKeys, ReadingAMenuValue) {
    Panel p;
    p.radio.answers["MP;"] = "MP050;";
    p.press({kN, '0', '2', '1', kEnter});
    EXPECT_EQ(p.session(), (Lines{"say mn", "say 0", "say 2", "say 1", "> MN021;", "say mp"}));
    EXPECT_EQ(p.s.inputMode, InputMode::MenuValue);
    p.clear();
    p.press({kEnter});
    EXPECT_EQ(p.session(), (Lines{"say delay", "> MP;", "say delay", "say 0", "say 5", "say 0", "> MN255;"}));
    EXPECT_EQ(p.s.inputMode, InputMode::Idle);
    EXPECT_EQ(p.s.pollSuspended, 0);
}

// Frames the radio sent unasked (auto-info) are not read out as the value.
TEST(MenuKeys, AMenuValueIsReadFromItsOwnAnswerOnly) {
    const struct {
        const char* name;
        const char* reply;
        Lines said;
    } rows[] = {
        {"info frame first", "IF00014074000     +000000 0002000001 ;MP050;", {"0", "5", "0"}},
        {"refused after a frame", "FA00014074000;?;", {"invalid"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.radio.answers["MP;"] = r.reply;
        p.press({kN, '0', '2', '1', kEnter});
        p.clear();
        p.press({kEnter});
        Lines said = p.said();
        said.erase(std::remove(said.begin(), said.end(), "delay"), said.end());
        EXPECT_EQ(said, r.said);
    }
}

// A menu entry left between its two Enters: the radio's menu is closed
// before the next key acts.
TEST(MenuKeys, AnAbandonedEntryLeavesTheRadiosMenu) {
    const struct {
        const char* name;
        const char* menu[3];
        const char* leave;
    } rows[] = {{"menu 21", {"0", "2", "1"}, "> MN255;"}, {"menu 205", {"2", "0", "5"}, "> DB00;"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.press({kN, r.menu[0][0], r.menu[1][0], r.menu[2][0], kEnter});
        p.clear();
        p.press({kF});
        const Lines session = p.session();
        ASSERT_FALSE(session.empty());
        EXPECT_EQ(session.front(), r.leave);
        EXPECT_EQ(p.s.inputMode, InputMode::Idle);
        EXPECT_NE(std::find(session.begin(), session.end(), "say mhz"), session.end());
    }
}

TEST(MenuKeys, SettingAMenuValue) {
    Panel p;
    p.press({kSlash, '0', '2', '1', kEnter, '0', '7', '0'});
    p.clear();
    p.press({kEnter});
    EXPECT_EQ(p.session(), (Lines{"say delay", "> MP070;", "say ok", "> MN255;"}));
}

TEST(MenuKeys, HighMenusAreReadWithDbAndCannotBeSet) {
    Panel read;
    read.radio.answers["DB;"] = "DBAb1.5-x;";
    read.press({kN, '2', '0', '5', kEnter, kEnter});
    // Letters are skipped; "." is "point"; "-" has no recording and is silent.
    EXPECT_EQ(read.session(),
              (Lines{"say mn", "say 2", "say 0", "say 5", "> DB05;", "say mp", "say delay", "> DB;",
                     "say delay", "say 1", "say point", "say 5", "say -", "> DB00;"}));

    Panel set;
    set.press({kN, '2', '0', '5', kEnter, '1', '2', '3'});
    set.clear();
    set.press({kEnter});
    EXPECT_EQ(set.session(), (Lines{"say delay", "say invalid", "> DB00;"}));
}

TEST(MenuKeys, WrongLengthsAndUnknownMenusAreRefused) {
    Panel shortNumber;
    shortNumber.press({kN, '2', '1'});
    shortNumber.clear();
    shortNumber.press({kEnter});
    EXPECT_EQ(shortNumber.session(), (Lines{"say invalid"}));
    EXPECT_EQ(shortNumber.s.inputMode, InputMode::Idle);

    Panel shortValue;
    shortValue.press({kN, '0', '2', '1', kEnter, '7'});
    shortValue.clear();
    shortValue.press({kEnter});
    EXPECT_EQ(shortValue.session(), (Lines{"say delay", "say invalid", "> MN255;"}));

    Panel unknown;
    unknown.radio.answers["MP;"] = "?;";
    unknown.press({kN, '1', '9', '9', kEnter});
    unknown.clear();
    unknown.press({kEnter});
    EXPECT_EQ(unknown.session(), (Lines{"say delay", "> MP;", "say delay", "say invalid", "> MN255;"}));
    EXPECT_EQ(unknown.s.inputMode, InputMode::Idle);
    EXPECT_EQ(unknown.s.pollSuspended, 0);
}

}  // namespace
}  // namespace vorlin
