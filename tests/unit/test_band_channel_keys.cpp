// Bands, split and the ten memory channels, as the operator moves between
// them: B and the band picks, V, C and G with a digit, U through the channels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/recall.h"
#include "unit/key_session.h"

namespace vorlin {
namespace {

using testing::Lines;
using testing::Panel;
using testing::ScriptedRadio;
using namespace vk;

// Band 6 is the 20 metre band, so the spoken pair comes from the frequency on display. Split state
// 2 is cleared by sending FR0 and FT0, and inputMode is left at Band so that the next key counts
// as a band pick.
TEST(BandKeys, BSaysTheBandAndEndsSplit) {
    Panel p;
    p.showing(14200000, kModeUsb);
    p.s.splitState = 2;
    p.press({kB});
    EXPECT_EQ(p.session(),
              (Lines{"say band", "say 20", "say metres", "say split", "say off", "> FR0;", "> FT0;"}));
    EXPECT_EQ(p.s.inputMode, InputMode::Band);
    EXPECT_EQ(p.s.splitState, 0);
}

// The digit 0 stands for band 10. Its default record is 02A00028500000B000285000001: VFO A gives
// the FA command, mode digit 2 gives MD2, and the final 1 switches the preamp on. The journal is
// cleared after B so that the list holds just what the digit causes.
TEST(BandKeys, ADigitInBandRecallsThatBandsRecord) {
    Panel p(ScriptedRadio::kx2(), kModelKx2);
    p.press({kB});
    p.clear();
    p.press({'0'});
    EXPECT_EQ(p.session(), (Lines{"> FA00028500000;", "> MD2;", "say preamp", "say on", "> PA1;", "say 10",
                                  "say metres"}));
    EXPECT_EQ(p.s.bandIndex, 10);
    EXPECT_EQ(p.s.inputMode, InputMode::Idle);
}

// A fresh Panel shows 7.1 MHz, which is band 4. That is why refused picks are expected to leave
// bandIndex at 4, while accepted ones must move it to the row's band. Both outcomes return
// inputMode to Idle, so a refused pick also ends band selection.
TEST(BandKeys, BandPicksByModel) {
    const struct {
        const char* name;
        int model;
        int key;
        int band;      // bandIndex afterwards
        bool refused;  // "invalid", nothing sent
    } rows[] = {
        {"1 on a K3 is 160 m", kModelK3, '1', 1, false},
        {"1 on a KX2 is refused", kModelKx2, '1', 4, true},
        {"5 is 30 m", kModelK3, '5', 5, false},
        {"minus on a K3 is 6 m", kModelK3, kMinus, 11, false},
        {"minus on a KX2 is refused", kModelKx2, kMinus, 4, true},
        {"X on a KX2 is 6 m all the same", kModelKx2, kX, 11, false},
        {"U is general coverage", kModelK3, kU, 12, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(ScriptedRadio::k3(), r.model);
        p.press({kB});
        p.clear();
        p.press({r.key});
        EXPECT_EQ(p.s.bandIndex, r.band);
        EXPECT_EQ(p.s.inputMode, InputMode::Idle);
        if (r.refused) {
            EXPECT_EQ(p.session(), (Lines{"say invalid"}));
        } else {
            // Text::mid counts from 1: mid(3, 12) of 01A00001900000B000019000000 is A00001900000,
            // which with F in front and a semicolon behind becomes FA00001900000;. The assertion
            // before it keeps front() from being called on an empty vector.
            ASSERT_FALSE(p.sent().empty());
            EXPECT_EQ(p.sent().front(), "F" + p.s.bandRecords[r.band].mid(3, 12) + ";");
        }
    }
}

// Leaving band 4 at 7.074 MHz in USB rewrites the mode digit to 2 and VFO A to 00007074000, while
// VFO B keeps the 7.1 MHz of the default record.
TEST(BandKeys, MinusStoresTheBandBeingLeftButXDoesNot) {
    Panel minus;
    minus.showing(7074000, kModeUsb);
    minus.press({kB, kMinus});
    EXPECT_EQ(minus.s.bandRecords[4], "02A00007074000B000071000000");

    Panel x;
    x.showing(7074000, kModeUsb);
    x.s.bandRecords[4] = "01A00007100000B000071000000";
    // Setting the mode directly means X is the single key this panel handles, so nothing that B
    // does can affect the record compared below.
    x.s.inputMode = InputMode::Band;  // band selection opened earlier
    x.press({kX});
    EXPECT_EQ(x.s.bandRecords[4], "01A00007100000B000071000000");
    EXPECT_EQ(x.s.bandIndex, 11);
}

// Numbers below 1 land on 12 and numbers above 12 land on 1, so kNoBand, which is 99, recalls band
// 1. The first command sent must come from the folded band's record, which shows that the index
// was corrected before the record was read.
TEST(BandRecall, OutOfRangeBandsAreFoldedIntoTheTable) {
    const struct {
        int band;
        int recalled;
    } rows[] = {{0, 12}, {-3, 12}, {13, 1}, {kNoBand, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.band);
        Panel p;
        p.s.bandIndex = r.band;
        recallBandRecord(p.s);
        EXPECT_EQ(p.s.bandIndex, r.recalled);
        ASSERT_FALSE(p.sent().empty());
        EXPECT_EQ(p.sent().front(), "F" + p.s.bandRecords[r.recalled].mid(3, 12) + ";");
    }
}

// In 55A00029600000B000296000000 the first 5 marks the repeater offset and the second is
// kModeFmNarrow, which goes out as MD4. Split has to end before the new frequency is sent, so FR0
// and FT0 lead the list. The last digit 0 switches the preamp off.
TEST(BandRecall, RecallEndsSplitAndRestoresModeRepeaterAndPreamp) {
    Panel p;
    p.showing(14200000, kModeUsb);
    p.s.splitState = 2;
    p.s.offsetCheckedBands = 3;
    p.s.bandRecords[10] = "55A00029600000B000296000000";
    p.s.bandIndex = 10;
    recallBandRecord(p.s);
    EXPECT_EQ(p.session(),
              (Lines{"> FR0;", "> FT0;", "> FA00029600000;", "> MD4;", "> SWH17;", "say repeater", "say on",
                     "say preamp", "say off", "> PA0;", "say 10", "say metres"}));
    EXPECT_EQ(p.s.splitState, 0);
    EXPECT_EQ(p.s.repeaterState, 1);
    EXPECT_EQ(p.s.modeCode, kModeFmNarrow);
}

// The radio's IF answer, with its split flag (character 33) as given.
std::string infoWithSplit(char split) {
    std::string reply = "IF00014200000     +000000 0002000001 ;";
    // Index 32 is character 33 counted from one. The rest of the answer stays fixed, including its
    // 14.2 MHz, even for tests that tune the panel to 2.5 MHz.
    reply[32] = split;
    return reply;
}

// V puts VFO B on the present frequency before "FT1" (with VFO B on another
// band the radio refuses split), and split counts as on only when IF shows it.
TEST(SplitKey, VTurnsSplitOnWithVfoBAtThePresentFrequencyThenOffWithoutResending) {
    Panel p;
    p.showing(14200000, kModeUsb);
    p.s.bandRecords[6] = "02A00014250000B000142000001";
    p.s.preampOn = 0;
    p.radio.answers["IF;"] = infoWithSplit('1');
    p.press({kV});
    EXPECT_EQ(p.session(), (Lines{"> FB00014200000;", "> FT1;", "> IF;", "say delay"}));
    EXPECT_EQ(p.s.splitState, 1);
    // The record's VFO B takes over the record's own VFO A, 14.25 MHz, and not the 14.2 MHz sent
    // to the radio. The last digit turns from 1 to 0 because preampOn is 0.
    EXPECT_EQ(p.s.bandRecords[6], "02A00014250000B000142500000");
    p.clear();
    p.press({kV});
    EXPECT_EQ(p.session(), (Lines{"> FR0;", "> FT0;", "say split", "say off"}));
    EXPECT_EQ(p.s.splitState, 0);
    // A skip still pending here would swallow the operator's next command. The plus key below
    // shows that it gets through, moving 14.2 MHz up to 15.2 MHz.
    EXPECT_EQ(p.s.skipNextCommand, 0);
    p.clear();
    p.press({kPlus});  // the one-shot skip is used up
    EXPECT_EQ(p.sent(), (Lines{"FA00015200000;"}));
}

// A failed split is undone with FR0 and FT0 before the refusal is spoken, and the spoken reason
// tells an answer without split from no answer at all. Just the last four entries are compared, so
// the commands that come before the undo are left open; the size check keeps end() - 4 inside the
// vector.
TEST(SplitKey, SplitTheRadioDoesNotShowIsNotSpoken) {
    const struct {
        const char* name;
        bool silent;
        const char* said;
    } rows[] = {{"IF shows no split", false, "say invalid"}, {"no IF answer", true, "say noread"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.showing(14200000, kModeUsb);
        p.radio.answers["IF;"] = infoWithSplit('0');
        p.radio.silent = r.silent;
        p.press({kV});
        const Lines session = p.session();
        ASSERT_GE(session.size(), 4u);
        EXPECT_EQ(Lines(session.end() - 4, session.end()), (Lines{"> FR0;", "> FT0;", "say split", r.said}));
        EXPECT_EQ(p.s.splitState, 0);
    }
}

// In FM narrow, V toggles the repeater offset in place of split, so splitState stays 0 in both
// halves. At 7.1 MHz the key is refused and the record of band 4 keeps its LSB digit. Switching
// the offset off sends 28.5 MHz, the VFO A of band 10's default record, although the panel was
// showing 29.6 MHz.
TEST(SplitKey, InFmNarrowVSwitchesTheRepeaterOffsetOn10MetresAndIsRefusedBelow) {
    Panel low;
    low.showing(7100000, kModeFmNarrow);
    low.press({kV});
    EXPECT_EQ(low.session(), (Lines{"say split", "say invalid"}));
    EXPECT_EQ(low.s.splitState, 0);
    EXPECT_EQ(low.s.bandRecords[4], "01A00007100000B000071000000");

    Panel ten;
    ten.showing(29600000, kModeFmNarrow);
    ten.s.offsetCheckedBands = 3;
    ten.press({kV});
    EXPECT_EQ(ten.session(), (Lines{"> SWH17;", "say repeater", "say on"}));
    EXPECT_EQ(ten.s.splitState, 0);
    ten.clear();
    ten.press({kV});  // offset off: the record's VFO A frequency goes out again
    EXPECT_EQ(ten.session(), (Lines{"> SWH17;", "> SWH17;;", "say repeater", "say off", "> FA00028500000;"}));
}

// Split needs just the present frequency, which goes to VFO B, so it works with no band selected.
// The copy taken before the key press catches a write to any place in the table.
TEST(SplitKey, OutsideTheBandsVLeavesTheRecordsAndStillSwitchesSplit) {
    Panel p;
    p.showing(2500000, kModeUsb);
    p.s.bandIndex = kNoBand;
    const auto records = p.s.bandRecords;
    p.radio.answers["IF;"] = infoWithSplit('1');
    p.press({kV});
    EXPECT_EQ(p.session(), (Lines{"> FB00002500000;", "> FT1;", "> IF;", "say delay"}));
    EXPECT_EQ(p.s.bandRecords, records);
}

// Without a band (0, or 99 after a frequency outside the bands) the keys that
// read or write the band's record find none: the table, and the unused place
// in front of band 1, stay as they were.
TEST(BandRecords, KeysWithoutABandLeaveEveryRecordAlone) {
    const struct {
        const char* name;
        std::vector<int> keys;
        Lines session;
    } rows[] = {
        {"preamp", {kF1}, {"say preamp", "say on", "> PA1;", "> FA00002500000;"}},
        {"split on", {kV}, {"> FB00002500000;", "> FT1;", "> IF;", "say delay"}},
        {"VFO A while split",
         {kV, kX, kF},
         {"> FB00002500000;", "> FT1;", "> IF;", "say delay", "say extcm", "say on", "say invalid"}},
        {"channel store", {kC, '3'}, {"say sch", "> FA00002500000;", "say 3", "say ok"}},
    };
    // Four key sequences run with both ways of having no band, giving eight cases, each on a fresh
    // Panel. The comparison covers the whole table, including index 0, which a write with band 0
    // would otherwise hit unnoticed.
    for (int band : {0, kNoBand}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(r.name) + " in band " + std::to_string(band));
            Panel p;
            p.showing(2500000, kModeUsb);
            p.s.bandIndex = band;
            p.radio.answers["IF;"] = infoWithSplit('1');
            const auto records = p.s.bandRecords;
            for (int key : r.keys) {
                p.press({key});
            }
            EXPECT_EQ(p.session(), r.session);
            EXPECT_EQ(p.s.bandRecords, records);
        }
    }
}

// Channel 3 as stored on 20 m in USB at 14.2 MHz, preamp off.
constexpr const char* kChannel3 = "0206FA00014200000FA000142000000";

// The stored text is the repeater flag 0, mode 2, band 06, the two VFO replies of 13 characters
// each and the preamp digit. That last digit comes from the band record, which is given a final 0
// here because the default for band 6 ends in 1.
TEST(Channels, StoreKeepsTheVfosModeBandAndPreamp) {
    Panel p;
    p.showing(14200000, kModeUsb);
    p.s.bandRecords[6] = "02A00014200000B000142000000";
    p.press({kC, '3'});
    EXPECT_EQ(p.session(), (Lines{"say sch", "> FA00014200000;", "say 3", "say ok"}));
    EXPECT_EQ(p.s.channelRecords[3], kChannel3);
    EXPECT_EQ(p.s.channelAction, 0);
    EXPECT_EQ(p.s.inputMode, InputMode::Idle);
}

// Both texts must be real replies: VFO A has to begin with FA, and VFO B with FA or FB. Bare
// digits would make a channel that cannot be sent back as a command. A refusal leaves the slot at
// "9", the mark of an empty channel, and clears channelAction so that a later digit does not
// store.
TEST(Channels, StoreBeforeAnyFrequencyReplyIsRefused) {
    const struct {
        const char* name;
        const char* vfoA;
        const char* vfoB;
    } rows[] = {
        {"both as the start-up read-out leaves them", "00007100000", "00007100000"},
        {"VFO A not yet shown", "00007100000", "FA00007100000"},
        {"VFO B not yet shown", "FA00007100000", "00007100000"},
        {"VFO A holding a VFO B reply", "FB00007100000", "FB00007100000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.s.vfoAText = r.vfoA;
        p.s.vfoBText = r.vfoB;
        p.press({kC});
        p.clear();
        p.press({'3'});
        EXPECT_EQ(p.session(), (Lines{"say 3", "say invalid"}));
        EXPECT_EQ(p.s.channelRecords[3], "9");
        EXPECT_EQ(p.s.channelAction, 0);
    }
}

// The FB prefix is kept as it stands, so the channel records that VFO B had its own frequency. The
// final 1 is the preamp digit of band 6's record.
TEST(Channels, StoreWhileSplitKeepsTheVfoBReply) {
    Panel p;
    p.showing(14200000, kModeUsb);
    p.s.vfoBText = "FB00014250000";
    p.s.bandRecords[6] = "02A00014200000B000142500001";
    p.press({kC, '1'});
    EXPECT_EQ(p.s.channelRecords[1], "0206FA00014200000FB000142500001");
}

// With no band record to read, the preamp digit comes from preampOn. The band field is written as
// 19, which a recall turns back into kNoBand.
TEST(Channels, StoreOutsideTheBandsTakesThePreampFromItsState) {
    Panel p;
    p.showing(2500000, kModeAm);
    p.s.bandIndex = kNoBand;
    p.s.preampOn = 1;
    p.press({kC, '0'});
    EXPECT_EQ(p.s.channelRecords[0], "0419FA00002500000FA000025000001");
}

// The frequency goes out and is spoken digit by digit before the mode and the preamp follow. The
// journal is cleared after G because in the idle state that key sends and speaks things of its
// own.
TEST(Channels, RecallRetunesAndSpeaksTheChannel) {
    Panel p;
    p.s.channelRecords[3] = kChannel3;
    p.press({kG});
    p.clear();
    p.press({'3'});
    EXPECT_EQ(p.session(),
              (Lines{"say 3", "say ok", "> FA00014200000;", "say 1", "say 4", "say point", "say 2", "say mhz",
                     "> MD2;", "say usb.wav", "say preamp", "say off", "> PA0;"}));
    EXPECT_EQ(p.s.bandIndex, 6);
    EXPECT_EQ(p.s.modeCode, kModeUsb);
    EXPECT_EQ(p.s.channelCursor, 3);
}

// Split and offset are ended by G itself, before the digit is known, so an empty slot cannot
// prevent it. The cursor stays at kNoChannel, which leaves U nothing to step from.
TEST(Channels, RecallOfAnEmptyChannelStillEndsSplitAndOffset) {
    Panel p;
    p.s.splitState = 2;
    p.s.repeaterState = 1;
    p.s.inputMode = InputMode::Power;  // G does not resend here
    p.press({kG, '3'});
    EXPECT_EQ(p.session(),
              (Lines{"say gch", "> FR0;", "> FT0;", "> SWH17;", "> SWH17;;", "say 3", "say invalid"}));
    EXPECT_EQ(p.s.splitState, 0);
    EXPECT_EQ(p.s.repeaterState, 0);
    EXPECT_EQ(p.s.channelCursor, kNoChannel);
}

// Band field 19 must come back as kNoBand and not as an index into the table. Starting in Power
// mode keeps G from sending the present frequency, so the first command is the recalled one.
TEST(Channels, RecallOutsideTheBandsLeavesNoBand) {
    Panel p;
    p.s.channelRecords[4] = "0419FA00002500000FA000025000001";
    p.s.inputMode = InputMode::Power;
    p.press({kG, '4'});
    EXPECT_EQ(p.s.bandIndex, kNoBand);
    EXPECT_EQ(p.sent().front(), "FA00002500000;");
}

TEST(Channels, UStepsThroughTheStoredChannelsInTurn) {
    Panel p;
    for (int slot : {1, 2, 5}) {
        p.s.channelRecords[slot] = kChannel3;
    }
    p.s.inputMode = InputMode::Power;
    p.press({kG, '5'});
    // From channel 5 the search passes the empty slots 6 to 9 and 0 and wraps to 1, then goes to
    // 2, skips 3 and 4 to reach 5, and wraps to 1 again.
    for (int expected : {1, 2, 5, 1}) {
        SCOPED_TRACE(expected);
        p.clear();
        p.press({kU});
        const Lines said = p.said();
        ASSERT_GE(said.size(), 3u);
        EXPECT_EQ((Lines{said[0], said[1], said[2]}), (Lines{"channel", std::to_string(expected), "ok"}));
        EXPECT_EQ(p.s.channelCursor, expected);
    }
}

// The F key resets the cursor to kNoChannel, so U is silent afterwards even though two channels
// are stored.
TEST(Channels, AnyOtherKeyAfterARecallEndsTheChannelStepping) {
    Panel p;
    p.s.channelRecords[3] = kChannel3;
    p.s.channelRecords[4] = kChannel3;
    p.s.inputMode = InputMode::Power;
    p.press({kG, '3', kF});
    p.clear();
    p.press({kU});
    EXPECT_TRUE(p.session().empty());
    EXPECT_EQ(p.s.channelCursor, kNoChannel);
}

// The search runs full circle and may end on the slot it started from; otherwise a single stored
// channel could not be repeated. Entry 1 is the channel number, as entry 0 is the word "channel".
TEST(Channels, WithOnlyOneChannelUGoesBackToIt) {
    Panel p;
    p.s.channelRecords[3] = kChannel3;
    p.s.inputMode = InputMode::Power;
    p.press({kG, '3'});
    p.clear();
    p.press({kU});
    EXPECT_EQ(p.said().at(1), "3");
    EXPECT_EQ(p.s.channelCursor, 3);
}

// The digit must not be gathered as the start of a number either, so entryNumber is still 999 and
// not 7.
TEST(Channels, ADigitWithNothingPendingDoesNothing) {
    Panel p;
    p.press({'7'});
    EXPECT_TRUE(p.session().empty());
    EXPECT_EQ(p.s.entryNumber, 999);
}

}  // namespace
}  // namespace vorlin
