// Transmit, tune and keyer keys, and the radio's menu by number.
#include <gtest/gtest.h>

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

// An "IF" answer whose 27th character shows the tune still running ("1") or over.
std::string infoReply(char tuneFlag) {
    std::string reply = "IF00007100000     +000000 0002000001 ;";
    reply[26] = tuneFlag;
    return reply;
}

TEST(TuneKey, TStartsTheTuneWaitsForTheRadioAndEndsWithTheHold) {
    Panel p(ScriptedRadio::kx3(), kModelKx3);
    p.s.atuInstalled = 1;
    p.radio.queued["IF;"] = {infoReply('1'), infoReply('1')};
    p.radio.answers["IF;"] = infoReply('0');
    p.press({kT});
    EXPECT_EQ(p.session(), (Lines{"say tune.wav", "say on.wav", "> SWT44;", "> IF;", "say delay", "> IF;",
                                  "say delay", "> IF;", "say delay", "> SWH16;", "> FA00007100000;"}));
    EXPECT_EQ(p.s.tuning, 1);
    p.clear();
    p.press({kT});  // ends the tune without waiting
    EXPECT_EQ(p.session(), (Lines{"say tune.wav", "say off.wav", "> SWH16;", "> FA00007100000;"}));
    EXPECT_EQ(p.s.tuning, 0);
}

TEST(TuneKey, TheWaitForTheRadioEndsAfter40QueriesWithNc) {
    const struct {
        const char* name;
        bool silent;
    } rows[] = {{"radio silent", true}, {"tune never ends", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.s.atuInstalled = 1;
        p.radio.silent = r.silent;
        p.radio.answers["IF;"] = infoReply('1');
        p.press({kT});
        const Lines sent = p.sent();
        ASSERT_EQ(sent.size(), 43u);
        EXPECT_EQ(sent.front(), "SWT19;");
        EXPECT_EQ(Lines(sent.begin() + 1, sent.begin() + 41), Lines(40, "IF;"));
        EXPECT_EQ(sent[41], "SWH19;");
        const Lines said = p.said();
        EXPECT_EQ(said.back(), "nc");
        EXPECT_EQ(said.size(), 2u + 40u + 1u);
    }
}

TEST(TuneKey, WithoutATunerTOnlyWaitsAndHolds) {
    Panel p;
    p.press({kT});
    EXPECT_EQ(p.session(), (Lines{"> IF;", "say delay", "> SWH19;", "> FA00007100000;"}));
    EXPECT_EQ(p.s.tuning, 0);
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
    EXPECT_EQ(p.session(), (Lines{"> MD2;", "> PC010;", "say keyer", "say off", "say Power", "say 1", "say 0",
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
    EXPECT_EQ(unknown.session(), (Lines{"say delay", "> MP;", "say delay", "say invalid"}));
    EXPECT_EQ(unknown.s.inputMode, InputMode::Idle);
    EXPECT_EQ(unknown.s.pollSuspended, 0);
}

}  // namespace
}  // namespace vorlin
