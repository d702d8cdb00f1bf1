// The status window: what a frequency, S-meter or mode change draws, says
// and sends, and the replies that must change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/status_window.h"
#include "fake/fake_platform.h"
#include "fake/scripted_radio.h"
#include "key_session.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using testing::ScriptedRadio;
using Lines = std::vector<std::string>;

// Each entry is "x,y text" as the fake records a draw. The padding belongs to the expectation: a
// switched-off function is drawn as blanks, which paint over the label that stood there.
const Lines kFunctionsOff = {"50,250             ", "180,250      ",     "250,250     ",
                             "320,250    ",         "380,250          ", "480,250       "};

// Starts from a link that is already up, with a port open to take whatever is sent, so a test sees
// only the output of the one reply or mode change it makes.
struct StatusWindow : ::testing::Test {
    FakePlatform fake;
    PanelState s{fake};

    void SetUp() override {
        fake.port(1);
        s.radioPort = 1;
        fake.comOpen(1, 38400);
        s.connected = 1;
        s.modeCode = kModeUsb;
        s.bandIndex = 6;
    }
    // Hands the reply straight to showFrequencies without a poll tick. replyAwaited is set first
    // so that a test can tell a reply that was taken (flag 0, text empty) from one left for the
    // poll.
    void frequencyReply(const std::string& reply) {
        s.replyText = reply;
        s.replyAwaited = 1;
        showFrequencies(s);
    }
};

// The eleven digits are hertz: the five before the last six are MHz with leading zeros blanked, so
// 00014074000 becomes "   14.074000" and 00000475000 becomes "     .475000", always twelve
// characters. The last row has a second reply behind the first; only the first counts, but the
// whole text is cleared.
TEST_F(StatusWindow, FrequencyReplyIsDrawnAndKept) {
    struct Row {
        const char* reply;
        const char* text;
        int hertz;
        const char* vfoA;
        const char* vfoB;
    } rows[] = {
        {"FA00014074000;", "   14.074000", 14074000, "FA00014074000", "FA00014074000"},
        {"FA00000475000;", "     .475000", 475000, "FA00000475000", "FA00000475000"},
        {"FA00144300000;", "  144.300000", 144300000, "FA00144300000", "FA00144300000"},
        {"FB00014080000;", "   14.080000", 14080000, "old A", "FB00014080000"},
        {"FA00007100000;MD1;", "    7.100000", 7100000, "FA00007100000", "FA00007100000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.reply);
        fake.clearJournal();
        // Reset for each row, because an FA reply fills both VFO texts while an FB reply must
        // leave the A text as it was.
        s.vfoAText = "old A";
        frequencyReply(r.reply);
        Lines expected = {"80,150     ", std::string("285,150 ") + r.text + std::string(13, ' ')};
        expected.insert(expected.end(), kFunctionsOff.begin(), kFunctionsOff.end());
        EXPECT_EQ(fake.drawn(), expected);
        EXPECT_EQ(s.frequencyText, r.text);
        EXPECT_EQ(s.frequencyHz, r.hertz);
        EXPECT_EQ(s.vfoAText, r.vfoA);
        EXPECT_EQ(s.vfoBText, r.vfoB);
        // Thirteen characters are the two letters and eleven digits, without the semicolon.
        EXPECT_EQ(s.lastFrequencyReply, std::string(r.reply).substr(0, 13));
        EXPECT_EQ(s.replyAwaited, 0);
        EXPECT_TRUE(s.replyText.empty());
        EXPECT_TRUE(fake.said().empty());
    }
}

// A reply cut short or garbled is no frequency: nothing is drawn, said or
// stored, and the poll is left to clear it.
TEST_F(StatusWindow, IncompleteFrequencyReplyChangesNothing) {
    // In order: too short, no semicolon, a letter among the digits, another character in the
    // semicolon's place, a blank, no digits at all, and a sign. The blank and the sign matter
    // because the usual C number conversions accept both in front of digits.
    const char* replies[] = {"FA0001407",      "FA00014074000", "FA0001407X000;", "FA00014074000X",
                             "FA 0014074000;", "FB;",           "FA-0014074000;"};
    // With the link down the same replies must not count as the first answer either, or
    // "connected" would be announced on garbage.
    for (int connected : {1, 0}) {
        for (const char* reply : replies) {
            SCOPED_TRACE(reply);
            fake.clearJournal();
            s.connected = connected;
            s.frequencyText = "   14.000000";
            s.lastFrequencyReply = "FA00014000000";
            s.vfoAText = "FA00014000000";
            s.frequencyHz = 14000000;
            frequencyReply(reply);
            EXPECT_TRUE(fake.journal.empty());
            EXPECT_EQ(s.connected, connected);
            EXPECT_EQ(s.frequencyText, "   14.000000");
            EXPECT_EQ(s.lastFrequencyReply, "FA00014000000");
            EXPECT_EQ(s.vfoAText, "FA00014000000");
            EXPECT_EQ(s.frequencyHz, 14000000);
            EXPECT_EQ(s.replyText, reply);
            EXPECT_EQ(s.replyAwaited, 1);
        }
    }
}

// B marks split and R an offset. R takes the first place when alone and moves from 80 to 120 when
// B is there. Split state 1 means newly switched on: the reply speaks it once and moves it to 2,
// so later replies stay silent.
TEST_F(StatusWindow, SplitAndOffsetMarks) {
    struct Row {
        const char* name;
        int split, repeater;
        Lines marks;
        Lines said;
        int splitAfter;
    } rows[] = {
        {"neither", 0, 0, {"80,150     "}, {}, 0},
        {"split", 2, 0, {"80,150 B   "}, {}, 2},
        {"offset", 0, 1, {"80,150 R   "}, {}, 0},
        {"both", 2, 2, {"80,150 B   ", "120,150 R   "}, {}, 2},
        {"split just switched on", 1, 0, {"80,150 B   "}, {"split"}, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fake.clearJournal();
        s.splitState = r.split;
        s.repeaterState = r.repeater;
        frequencyReply("FA00028500000;");
        const Lines drawn = fake.drawn();
        // The marks are drawn before the frequency, so the frequency is the entry right after
        // them: index 1 for one mark, 2 for both.
        EXPECT_EQ(Lines(drawn.begin(), drawn.begin() + static_cast<long>(r.marks.size())), r.marks);
        EXPECT_EQ(drawn[r.marks.size()], "285,150    28.500000             ");
        EXPECT_EQ(fake.said(), r.said);
        EXPECT_EQ(s.splitState, r.splitAfter);
    }
}

// The radio may have been tuned while the link was down (or away from the
// frequency sent at start): "connected" speaks what the radio answered.
TEST_F(StatusWindow, FirstReplyAnnouncesTheRadiosOwnFrequency) {
    s.connected = 0;
    // This text differs from the answer below, so speaking before the reply is stored would say
    // 7.1 instead of 7.074.
    s.frequencyText = "  07.100000;";  // as start-up leaves it
    s.modeCode = kModeLsb;
    frequencyReply("FA00007074000;");
    EXPECT_EQ(fake.said(), (Lines{"7", "point", "0", "7", "4", "mhz", "lsb.wav", "connected"}));
    EXPECT_EQ(s.connected, 1);
    EXPECT_EQ(s.frequencyText, "    7.074000");
}

TEST_F(StatusWindow, FunctionLineShowsWhatIsOn) {
    s.preampOn = 1;
    s.nbOn = 1;
    s.notchOn = 1;
    showFunctions(s);
    EXPECT_EQ(fake.drawn(true),
              (Lines{"50,250 Ariel/20/20 preamp ", "180,250 Ariel/20/20      ", "250,250 Ariel/20/20 nb",
                     "320,250 Ariel/20/20    ", "380,250 Ariel/20/20 notch", "480,250 Ariel/20/20       "}));
    // Notch and nb stay on from the first half, so their labels must appear again beside the newly
    // set ones.
    s.preampOn = 0;
    s.attenuatorOn = 1;
    s.nrOn = 1;
    s.apfOn = 1;
    fake.clearJournal();
    showFunctions(s);
    EXPECT_EQ(fake.drawn(), (Lines{"50,250             ", "180,250 att", "250,250 nb", "320,250 nr",
                                   "380,250 notch", "480,250 apf"}));
    // The large font is back for the next frequency.
    frequencyReply("FA00014074000;");
    // Entries 0 to 5 are the six function cells from the call above; entry 6 is the first draw of
    // the frequency reply, the mark cell.
    EXPECT_EQ(fake.drawn(true)[6], "80,150 Ariel/50/700     ");
}

// The correction turns a reading of 8 into 10, but only with the preamp off. Above 9 the window
// shows S9 and a plus, and sMeterText stays at "9" while sMeterValue keeps the full 10 or 12.
TEST_F(StatusWindow, SMeterCorrectionWhileThePreampIsOff) {
    struct Row {
        const char* name;
        int correction, preamp;
        const char* reply;
        Lines drawn;
        int value;
        const char* digit;
    } rows[] = {
        {"plain", 0, 0, "BG05;", {"800,45 S5", "820,45   "}, 5, "5"},
        {"corrected", 1, 0, "BG08;", {"800,45 S9", "820,45 +"}, 10, "9"},
        {"preamp on: no correction", 1, 1, "BG08;", {"800,45 S8", "820,45   "}, 8, "8"},
        {"above S9", 0, 0, "BG12;", {"800,45 S9", "820,45 +"}, 12, "9"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A new panel for each row, since the meter holds a peak over lower readings: the 8 of the
        // third row would otherwise follow the 10 of the second.
        FakePlatform f;
        PanelState p{f};
        p.sMeterCorrection = r.correction;
        p.preampOn = r.preamp;
        p.replyText = r.reply;
        p.replyAwaited = 1;
        showSMeter(p);
        EXPECT_EQ(f.drawn(), r.drawn);
        EXPECT_EQ(p.sMeterValue, r.value);
        EXPECT_EQ(p.sMeterText, r.digit);
        EXPECT_EQ(p.replyAwaited, 0);
        EXPECT_TRUE(p.replyText.empty());
    }
}

TEST_F(StatusWindow, ModeIsDrawnAndSentToTheRadio) {
    struct Row {
        int mode;
        const char* drawn;
        Lines sent;
    } rows[] = {
        {kModeLsb, "50,45 LSB ", {"MD1;"}},
        {kModeUsb, "50,45 USB ", {"MD2;"}},
        {kModeCw, "50,45 CW   ", {"MD3;"}},
        {kModeAm, "50,45 AM   ", {"MD5;"}},
        // A radio that did not say its model: its FM deviation menu is left alone.
        {kModeFmNarrow, "50,45 FMN  ", {"MD4;"}},
        {kModeFm, "50,45 FM   ", {"MD4;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        FakePlatform f;
        PanelState p{f};
        f.port(1);
        p.radioPort = 1;
        f.comOpen(1, 38400);
        p.bandIndex = 6;
        p.modeCode = r.mode;
        // Any input mode left open must be closed by showMode, so each row starts in one and
        // expects Idle afterwards.
        p.inputMode = InputMode::Power;
        showMode(p);
        EXPECT_EQ(f.drawn(), (Lines{r.drawn}));
        EXPECT_EQ(f.written(1), r.sent);
        EXPECT_EQ(p.inputMode, InputMode::Idle);
    }
}

TEST_F(StatusWindow, ModeFromThePassThroughIsShownButNotSentAgain) {
    // Set once for two calls: showMode leaves the flag standing, otherwise the second mode would
    // go out as "MD4;".
    s.suppressModeSend = 1;
    s.modeCode = kModeCw;
    showMode(s);
    s.modeCode = kModeFm;
    showMode(s);
    EXPECT_EQ(fake.drawn(), (Lines{"50,45 CW   ", "50,45 FM   "}));
    EXPECT_TRUE(fake.written(1).empty());
}

TEST_F(StatusWindow, UnknownModeDrawsAndSendsNothing) {
    for (int mode : {0, 6, 8, -1}) {
        SCOPED_TRACE(mode);
        s.modeCode = mode;
        // A command text from before must survive, and the empty journal shows that it was not
        // sent again under an unknown mode.
        s.commandText = "PA1;";
        showMode(s);
        EXPECT_TRUE(fake.journal.empty());
        EXPECT_EQ(s.commandText, "PA1;");
    }
}

// A band record may carry a mode digit the panel has no mode for (a memory
// file edited by hand): the mode is neither drawn nor sent, but the band
// selection still ends with the recall, as after any other mode, so the key
// resends the new band's frequency and the next Up tunes instead of moving on.
TEST(StatusWindowSession, BandRecallWithAModeOfNoOursEndsBandSelection) {
    testing::Panel p;
    // The recall sends the part from the A on with an F in front: "FA00010100000;".
    p.s.bandRecords[5] = "06A00010100000B000101000000";
    p.press({vk::kB});
    p.clear();
    p.press({vk::kUp});
    // The frequency goes out twice: first from the recall, then from the key chain once the band
    // has been spoken.
    EXPECT_EQ(p.session(), (Lines{"> FA00010100000;", "say preamp", "say off", "> PA0;", "say 30",
                                  "say metres", "> FA00010100000;"}));
    EXPECT_EQ(p.s.inputMode, InputMode::Idle);
    for (const auto& text : p.fake.drawn()) {
        // 50,45 is where showMode draws the mode, so no draw may start there.
        EXPECT_NE(text.rfind("50,45", 0), 0u) << text;
    }

    p.clear();
    p.press({vk::kUp});
    // One tuning step of 1000 Hz, from 10100000 to 10101000. Had band selection stayed open, Up
    // would have changed the band.
    EXPECT_EQ(p.session(), (Lines{"> FA00010101000;"}));
    EXPECT_EQ(p.s.bandIndex, 5);
}

TEST_F(StatusWindow, FmNarrowOnTenMetresChecksTheRepeaterIcon) {
    ScriptedRadio radio = ScriptedRadio::k3();
    radio.attach(fake, 1);
    s.radioModel = kModelK3;
    s.bandIndex = 10;
    s.modeCode = kModeFmNarrow;
    showMode(s);
    EXPECT_EQ(fake.session(1), (Lines{"> MD4;", "> IC;", "say delay"}));
    // The value is a set of bits, one for each band checked: band 10 gives 1, and 3 stands for
    // both bands.
    EXPECT_EQ(s.offsetCheckedBands, 1);
}

TEST_F(StatusWindow, FmNarrowWithAnOffsetOnSwitchesItOff) {
    ScriptedRadio radio = ScriptedRadio::k3();
    radio.attach(fake, 1);
    s.radioModel = kModelK3;
    s.bandIndex = 11;
    // With the check already done no "IC;" is sent; showMode relies on repeaterState alone, and
    // clears it after sending the switch command.
    s.offsetCheckedBands = 3;  // both bands checked already
    s.repeaterState = 2;
    s.modeCode = kModeFmNarrow;
    showMode(s);
    EXPECT_EQ(fake.session(1), (Lines{"> MD4;", "> SWH17;", "say repeater", "say off"}));
    EXPECT_EQ(s.repeaterState, 0);
}

}  // namespace
}  // namespace vorlin
