// Typed frequencies, the step keys at the end of the chain, Z and F, as
// the operator types them and the radio receives them.
#include <gtest/gtest.h>

#include "unit/key_session.h"

namespace vorlin {
namespace {

using testing::Lines;
using testing::Panel;
using testing::ScriptedRadio;
using namespace vk;

// The whole path of one entry in order: E announces itself and resends the current frequency, each
// key is spoken as it is typed, and Enter tunes, then sets the preamplifier of the band reached,
// and says ok last. 7.1 becomes 7100000 Hz, padded with zeros to the eleven digits that the FA
// command takes.
TEST(FrequencyEntry, SevenPointOneTunes40MetresWithItsPreampAndSaysOk) {
    Panel p;
    p.showing(14200000, kModeUsb);
    p.press({kE, '7', kPeriod, '1', kEnter});
    EXPECT_EQ(p.session(), (Lines{"say EF", "> FA00014200000;", "say 7", "say point", "say 1",
                                  "> FA00007100000;", "say preamp", "say off", "> PA0;", "say ok"}));
    EXPECT_EQ(p.s.bandIndex, 4);
    // Enter has used up the entry, so a further Enter does not tune again.
    EXPECT_EQ(p.s.entryArmed, 0);
}

// One typed entry and its outcome. The sent list is compared whole and in order, so an empty one
// means that nothing may reach the radio.
struct EntryRow {
    const char* name;
    int model;
    int mode;
    std::vector<int> keys;  // after E
    Lines sent;             // commands after E's own resend
    const char* lastWord;   // the last prompt
};

// Plays one row on a fresh panel, so that neither an entry nor a band or mode carries over from
// the row before.
void runEntry(const EntryRow& r) {
    SCOPED_TRACE(r.name);
    Panel p(ScriptedRadio::k3(), r.model);
    p.showing(28500000, r.mode);
    p.s.offsetCheckedBands = 3;  // the offset icon was checked earlier this run
    p.press({kE});
    // Drops the prompts and the resend caused by E, which are the same for the rows and not part
    // of their expectations.
    p.clear();
    for (int key : r.keys) {
        p.press({key});
    }
    EXPECT_EQ(p.sent(), r.sent);
    // back() on an empty list is undefined, so the test stops here if nothing was said.
    ASSERT_FALSE(p.said().empty());
    EXPECT_EQ(p.said().back(), r.lastWord);
}

// A single digit is whole megahertz, so 3 gives 3000000 Hz. With more digits the first two are
// megahertz and the others follow directly, filled with zeros on the right: 1425 gives 14250000,
// the same as 14.25. At most eight digits fit, and the result must be a frequency that the model
// accepts: 33 MHz is tuned on a KX3 but refused on a KX2.
TEST(FrequencyEntry, TypedDigitsFillTheFrequencyFromTheTensOfMegahertz) {
    // The order of the commands is frequency, mode, preamplifier. A mode command appears only when
    // the entry starts in FM narrow, even if that mode stays, as at 29 MHz. The preamplifier
    // command is left out where no band matches, as at 2.5 MHz. A refusal at the point also holds
    // for the rest of the entry, so in "0 point 5" the 5 cannot become 5 MHz.
    const EntryRow rows[] = {
        {"one four", kModelK3, kModeUsb, {'1', '4', kEnter}, {"FA00014000000;", "PA1;"}, "ok"},
        {"three: 80 m, its preamp", kModelK3, kModeUsb, {'3', kEnter}, {"FA00003000000;", "PA0;"}, "ok"},
        {"one four two five",
         kModelK3,
         kModeUsb,
         {'1', '4', '2', '5', kEnter},
         {"FA00014250000;", "PA1;"},
         "ok"},
        {"one four point two five",
         kModelK3,
         kModeUsb,
         {'1', '4', kPeriod, '2', '5', kEnter},
         {"FA00014250000;", "PA1;"},
         "ok"},
        {"three point five: 80 m preamp",
         kModelK3,
         kModeUsb,
         {'3', kPeriod, '5', kEnter},
         {"FA00003500000;", "PA0;"},
         "ok"},
        {"eight digits fill the command",
         kModelK3,
         kModeUsb,
         {'1', '4', '0', '7', '4', '0', '0', '1', kEnter},
         {"FA00014074001;", "PA1;"},
         "ok"},
        {"33 MHz on a KX3: no band, the preamp stays",
         kModelKx3,
         kModeUsb,
         {'3', '3', kEnter},
         {"FA00033000000;"},
         "ok"},
        {"33 MHz on a KX2", kModelKx2, kModeUsb, {'3', '3', kEnter}, {}, "invalid"},
        {"60 MHz: refused at the point and at Enter",
         kModelK3,
         kModeUsb,
         {'6', '0', kPeriod, kEnter},
         {},
         "invalid"},
        {"nine digits are too many",
         kModelK3,
         kModeUsb,
         {'1', '2', '3', '4', '5', '6', '7', '8', '9', kEnter},
         {},
         "invalid"},
        {"more digits than a number holds",
         kModelK3,
         kModeUsb,
         {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', kEnter},
         {},
         "invalid"},
        {"FM narrow below 10 MHz becomes LSB",
         kModelK3,
         kModeFmNarrow,
         {'7', kEnter},
         {"FA00007000000;", "MD1;", "PA0;"},
         "ok"},
        {"FM narrow at 14 MHz becomes USB",
         kModelK3,
         kModeFmNarrow,
         {'1', '4', kEnter},
         {"FA00014000000;", "MD2;", "PA1;"},
         "ok"},
        {"FM narrow at 29 MHz stays",
         kModelK3,
         kModeFmNarrow,
         {'2', '9', kEnter},
         {"FA00029000000;", "MD4;", "PA1;"},
         "ok"},
        {"outside the bands the preamp stays",
         kModelK3,
         kModeUsb,
         {'2', kPeriod, '5', kEnter},
         {"FA00002500000;"},
         "ok"},
        {"nothing typed is no frequency", kModelK3, kModeUsb, {kEnter}, {}, "invalid"},
        {"zeros only are no frequency", kModelK3, kModeUsb, {'0', '0', kEnter}, {}, "invalid"},
        {"digits after a refused point are not read as other megahertz",
         kModelK3,
         kModeUsb,
         {'0', kPeriod, '5', kEnter},
         {},
         "invalid"},
        {"54 refused at the point is not tuned at Enter",
         kModelK3,
         kModeUsb,
         {'5', '4', kPeriod, kEnter},
         {},
         "invalid"},
    };
    for (const auto& r : rows) {
        runEntry(r);
    }
}

// Without a point the band comes from the frequency typed: 20 m's record
// (preamplifier on) applies at 14 MHz, not that of the band left.
TEST(FrequencyEntry, WithoutAPointTheBandIsTheTypedFrequencys) {
    Panel p;  // 40 m, whose record has the preamplifier off
    // 14 is typed without a point, so the band can be settled only at Enter. If the band left were
    // used, the last command would be PA0.
    p.press({kE, '1', '4', kEnter});
    EXPECT_EQ(p.sent().back(), "PA1;");
    EXPECT_EQ(p.s.bandIndex, 6);
}

// Before any entry Enter sends the stored frequency command again. After a completed entry it does
// nothing at all, neither a prompt nor a command.
TEST(FrequencyEntry, EnterActsOncePerEAndWithoutAnEntryOnlyResends) {
    Panel p;
    p.press({kEnter});  // nothing typed since start: a plain resend
    EXPECT_EQ(p.session(), (Lines{"> FA00007100000;"}));
    p.press({kE, '7', kEnter});
    p.clear();
    p.press({kEnter});
    EXPECT_TRUE(p.session().empty());
}

// The order matters: with split still on, the resend that belongs to E would go to VFO B as
// FB00007100000.
TEST(FrequencyEntry, EEndsSplitFirst) {
    Panel p;
    p.s.splitState = 2;
    p.press({kE});
    EXPECT_EQ(p.session(), (Lines{"say split", "say off", "> FR0;", "> FT0;", "say EF", "> FA00007100000;"}));
}

// One key press from a given frequency. The session holds prompts and commands together, so it
// also fixes their order, and hzAfter is the frequency that the next step would start from.
struct StepRow {
    const char* name;
    InputMode inputMode;
    int mode;
    int hz;
    int key;
    Lines session;
    int hzAfter;
};

// Plus and minus move by 1 MHz and the page keys by 10 kHz. The arrows depend on the mode: right
// and left move 10 Hz in CW and 100 Hz in USB or wide FM, up and down 500 Hz in CW and 1 kHz in
// USB. A result below zero is refused, as is plus at 2147000000, where the sum would pass
// 2147483647, the largest 32-bit integer. A refused step sends nothing and leaves the frequency as
// it was.
TEST(FrequencySteps, EachStepKeyMovesByItsAmountAndSendsElevenDigits) {
    const StepRow rows[] = {
        {"plus", InputMode::Idle, kModeLsb, 7100000, kPlus, {"> FA00008100000;"}, 8100000},
        {"minus", InputMode::Idle, kModeLsb, 7100000, kMinus, {"> FA00006100000;"}, 6100000},
        {"page up", InputMode::Idle, kModeLsb, 7100000, kPageUp, {"> FA00007110000;"}, 7110000},
        {"page down", InputMode::Idle, kModeLsb, 7100000, kPageDown, {"> FA00007090000;"}, 7090000},
        {"right in CW", InputMode::Idle, kModeCw, 7100000, kRight, {"> FA00007100010;"}, 7100010},
        {"left in CW", InputMode::Idle, kModeCw, 7100000, kLeft, {"> FA00007099990;"}, 7099990},
        {"right in USB", InputMode::Idle, kModeUsb, 14200000, kRight, {"> FA00014200100;"}, 14200100},
        {"right in FM wide", InputMode::Idle, kModeFm, 29600000, kRight, {"> FA00029600100;"}, 29600100},
        {"up in CW", InputMode::Idle, kModeCw, 7100000, kUp, {"> FA00007100500;"}, 7100500},
        {"down in USB", InputMode::Idle, kModeUsb, 14200000, kDown, {"> FA00014199000;"}, 14199000},
        {"below 1 MHz", InputMode::Idle, kModeAm, 950000, kPageUp, {"> FA00000960000;"}, 960000},
        {"minus in FilterWidth only resends",
         InputMode::FilterWidth,
         kModeLsb,
         7100000,
         kMinus,
         {"> FA00007100000;"},
         7100000},
        {"plus in FilterWidth tunes",
         InputMode::FilterWidth,
         kModeLsb,
         7100000,
         kPlus,
         {"> FA00008100000;"},
         8100000},
        {"minus below 0 Hz is refused", InputMode::Idle, kModeAm, 960000, kMinus, {"say invalid"}, 960000},
        {"page down below 0 Hz is refused", InputMode::Idle, kModeAm, 5000, kPageDown, {"say invalid"}, 5000},
        {"down below 0 Hz is refused", InputMode::Idle, kModeAm, 400, kDown, {"say invalid"}, 400},
        {"plus past eleven digits is refused",
         InputMode::Idle,
         kModeAm,
         2147000000,
         kPlus,
         {"say invalid"},
         2147000000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.showing(r.hz, r.mode);
        // FilterWidth gives minus another meaning but leaves plus a tuning key, which is why both
        // are in the table.
        p.s.inputMode = r.inputMode;
        p.press({r.key});
        EXPECT_EQ(p.session(), r.session);
        EXPECT_EQ(p.s.frequencyHz, r.hzAfter);
    }
}

TEST(FrequencySteps, RightAndLeftSetTheSquelchInFmNarrowWithinItsLimits) {
    Panel p;
    p.showing(29600000, kModeFmNarrow);
    // The radio's squelch goes from 0 to 29.
    p.s.squelchLevel = 26;
    // Steps of 2, held at the limits: 26 goes to 28, then 30 is held to 29 with "max", and left
    // goes from 29 to 27. The limit word is spoken before the command.
    p.press({kRight, kRight, kLeft});
    EXPECT_EQ(p.session(), (Lines{"> SQ028;", "say max", "> SQ029;", "> SQ027;"}));
    p.clear();
    p.s.squelchLevel = 0;
    // At the lower limit the unchanged level is still sent after the word "min".
    p.press({kLeft});
    EXPECT_EQ(p.session(), (Lines{"say min", "> SQ000;"}));
    // In FM narrow these two keys must not tune as well.
    EXPECT_EQ(p.s.frequencyHz, 29600000);
}

// USB rounds up and LSB down, whatever the remainder: 14074001 becomes 14075000, and 7100999
// becomes 7100000. In CW the key rounds nothing but sends the spot command, whose number depends
// on the model. Rounding 2147483647 up would leave the range of a 32-bit integer, so it is refused
// and nothing is sent.
TEST(ZeroKey, RoundsToAWholeKilohertzOrSpotsInCw) {
    const struct {
        const char* name;
        int model;
        int mode;
        int hz;
        Lines session;
    } rows[] = {
        {"USB rounds up", kModelK3, kModeUsb, 14074001, {"> FA00014075000;", "say 0", "say ok"}},
        {"LSB rounds down", kModelK3, kModeLsb, 7100999, {"> FA00007100000;", "say 0", "say ok"}},
        {"a whole kilohertz still sends",
         kModelK3,
         kModeUsb,
         14074000,
         {"> FA00014074000;", "say 0", "say ok"}},
        {"CW on a KX3 spots", kModelKx3, kModeCw, 7030001, {"say spot", "> SWT28;"}},
        {"CW on a K3 spots", kModelK3, kModeCw, 7030001, {"say spot", "> SWT42;"}},
        {"no eleven-digit form above", kModelK3, kModeUsb, 2147483647, {"say invalid"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(ScriptedRadio::k3(), r.model);
        p.showing(r.hz, r.mode);
        p.press({kZ});
        EXPECT_EQ(p.session(), r.session);
    }
}

// Trailing zeros are not spoken, so 14.200 MHz is read as "1 4 point 2". The first comparison uses
// the session, which shows that F sends no command; with split on only the word vfob is added in
// front.
TEST(FrequencyReadout, FSpeaksFrequencyAndModeWithVfoBWhileSplit) {
    Panel p;
    p.showing(14200000, kModeUsb);
    p.press({kF});
    EXPECT_EQ(p.session(), (Lines{"say 1", "say 4", "say point", "say 2", "say mhz", "say usb.wav"}));
    p.clear();
    p.s.splitState = 2;
    p.press({kF});
    EXPECT_EQ(p.said(), (Lines{"vfob", "1", "4", "point", "2", "mhz", "usb.wav"}));
}

// The offset text is in kilohertz and is applied only on 6 m: 51.5 MHz with -1000 gives 50.5, and
// with +0500 it gives 52, spoken without a point. On 10 m the shift is a fixed 100 kHz down, so
// 29.6 gives 29.5 despite the +0500. At 7.1 MHz nothing is shifted. While the repeater mode is on,
// split changes nothing in what is said.
TEST(FrequencyReadout, ExtendedFTellsTheRepeatersTransmitFrequency) {
    const struct {
        const char* name;
        int hz;
        int split;
        const char* offset;
        Lines said;
    } rows[] = {
        {"10 m: 100 kHz below",
         29600000,
         0,
         "+0500",
         {"tx", "2", "9", "point", "5", "mhz", "fm.wav", "nar", "repeater.wav"}},
        {"10 m with split on: the same",
         29600000,
         2,
         "+0500",
         {"tx", "2", "9", "point", "5", "mhz", "fm.wav", "nar", "repeater.wav"}},
        {"6 m: the configured offset down",
         51500000,
         0,
         "-1000",
         {"tx", "5", "0", "point", "5", "mhz", "fm.wav", "nar", "repeater.wav"}},
        {"6 m: the configured offset up",
         51500000,
         0,
         "+0500",
         {"tx", "5", "2", "mhz", "fm.wav", "nar", "repeater.wav"}},
        {"below 10 MHz (other frequencies): a single megahertz digit",
         7100000,
         0,
         "+0500",
         {"tx", "7", "point", "1", "mhz", "fm.wav", "nar", "repeater.wav"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.showing(r.hz, kModeFmNarrow);
        p.s.repeaterState = 1;
        p.s.splitState = r.split;
        p.s.repeaterOffsetText = r.offset;
        // Kept for comparison: the readout may compute another frequency but must leave the
        // displayed one alone.
        const Text shown = p.s.frequencyText;
        p.s.inputMode = InputMode::Extended;
        p.press({kF});
        EXPECT_EQ(p.said(), r.said);
        EXPECT_TRUE(p.sent().empty());
        EXPECT_EQ(p.s.frequencyText, shown);
        // The extended mode lasts for one key.
        EXPECT_EQ(p.s.inputMode, InputMode::Idle);
    }
}

TEST(FrequencyReadout, ExtendedFWhileSplitTellsVfoAFromTheBandRecord) {
    Panel p;
    p.showing(14250000, kModeUsb);  // VFO B is polled while split is on
    p.s.splitState = 2;
    // The digits after A give 14200000 Hz, unlike the 14.25 MHz on display, so the answer shows
    // which of the two was used.
    p.s.bandRecords[6] = "02A00014200000B000142000001";
    p.s.inputMode = InputMode::Extended;
    p.press({kF});
    EXPECT_EQ(p.said(), (Lines{"vfoa", "1", "4", "point", "2", "mhz", "usb.wav"}));
    EXPECT_EQ(p.s.frequencyText, "   14.250000");

    Panel nowhere;
    nowhere.showing(2500000, kModeUsb);
    // Without a band there is no record to take VFO A from. The key is then refused, but the
    // extended mode still ends.
    nowhere.s.bandIndex = kNoBand;  // after a typed frequency outside the bands
    nowhere.s.splitState = 2;
    nowhere.s.inputMode = InputMode::Extended;
    nowhere.press({kF});
    EXPECT_EQ(nowhere.session(), (Lines{"say invalid"}));
    EXPECT_EQ(nowhere.s.inputMode, InputMode::Idle);
}

// The step keys work from the frequency just sent: a step right after a
// band or channel recall, or a typed frequency, moves from the new
// frequency, not from the last poll reply, which is still the old one.
TEST(FrequencySteps, AStepRightAfterARecallMovesFromTheRecalledFrequency) {
    const struct {
        const char* name;
        std::vector<int> keys;
        const char* stepped;
    } rows[] = {
        {"band by digit", {kB, '6', kPageUp}, "FA00014210000;"},
        {"typed frequency", {kE, '2', '1', kPeriod, '2', kEnter, kPageUp}, "FA00021210000;"},
        {"channel recall", {kG, '3', kPageUp}, "FA00018110000;"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;  // 7.1 MHz shown by the last poll
        // Channel 3 holds 18100000 Hz, so page up must arrive at 18110000.
        p.s.channelRecords[3] = "0207FA00018100000FA000181000001";
        for (int key : r.keys) {
            p.press({key});
        }
        // A recall sends commands of its own first, so only the last one is compared. A step from
        // the old poll reply would give FA00007110000 in each row.
        EXPECT_EQ(p.sent().back(), r.stepped);
    }
}

}  // namespace
}  // namespace vorlin
