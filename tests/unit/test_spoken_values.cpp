/*
 * Each test writes values straight into a PanelState, runs one speak function and compares the
 * spoken names the fake platform recorded, word for word and in order. The tables pair an input
 * with its full expected word list, so an extra, missing or reordered word fails the row. Nothing
 * goes through a radio or a window here: the state fields are the only input. Rows within a test
 * share one state, so each row sets the fields its result depends on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "speech/spoken_values.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using Lines = std::vector<std::string>;

struct SpokenValues : ::testing::Test {
    FakePlatform fake;
    // Must stay below fake: members are built in declaration order, and this one is constructed
    // from fake.
    PanelState s{fake};
    // Without a link speakFrequency answers only "nc", so the tests start connected and clear this
    // where they need to.
    void SetUp() override { s.connected = 1; }
    // Clearing the journal first makes the result hold the words of this one call, even when a
    // test speaks many times.
    Lines say(void (*speak)(PanelState&)) {
        fake.clearJournal();
        speak(s);
        return fake.said();
    }
};

// Zeros are dropped only from the end of the decimals, and "point" goes too when no decimal is
// left: 14.074010 keeps its inner zeros and ends in "0", "1", while 10.000000 becomes "1", "0",
// "mhz". The padding in front varies in length and is never spoken. With no digit before the
// point, as in .475000, speech starts at "point".
TEST_F(SpokenValues, FrequencyIsSpokenDigitByDigitWithoutTrailingZeros) {
    struct Row {
        const char* name;
        const char* text;
        Lines spoken;
    } rows[] = {
        {"20 m", "   14.074000", {"1", "4", "point", "0", "7", "4", "mhz"}},
        {"whole MHz", "   14.000000", {"1", "4", "mhz"}},
        {"below 10 MHz", "    7.100000", {"7", "point", "1", "mhz"}},
        {"below 10 MHz, 11 characters", "   7.100000", {"7", "point", "1", "mhz"}},
        {"below 1 MHz", "     .475000", {"point", "4", "7", "5", "mhz"}},
        {"2 m", "  144.300000", {"1", "4", "4", "point", "3", "mhz"}},
        {"down to the hertz", "   14.074010", {"1", "4", "point", "0", "7", "4", "0", "1", "mhz"}},
        {"6 m", "   50.150000", {"5", "0", "point", "1", "5", "mhz"}},
        {"10 MHz keeps its zero", "   10.000000", {"1", "0", "mhz"}},
        {"50 MHz keeps its zero", "   50.000000", {"5", "0", "mhz"}},
        {"100 MHz keeps its zeros", "  100.000000", {"1", "0", "0", "mhz"}},
        {"7 MHz", "    7.000000", {"7", "mhz"}},
        {"no frequency", "     .000000", {"mhz"}},
        {"zero in the middle", "   28.050000", {"2", "8", "point", "0", "5", "mhz"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        s.frequencyText = r.text;
        EXPECT_EQ(say(speakFrequency), r.spoken);
        // Dropping the zeros must happen on a copy: the stored text has to come through speaking
        // unchanged.
        EXPECT_EQ(s.frequencyText, r.text);
    }
}

TEST_F(SpokenValues, FrequencyWithoutALinkOrATextIsNotConnected) {
    s.frequencyText = "   14.074000";
    s.connected = 0;
    // Split on would normally put "vfob" in front, so this also shows that "nc" is said alone.
    s.splitState = 2;
    EXPECT_EQ(say(speakFrequency), (Lines{"nc"}));
    s.connected = 1;
    s.frequencyText = "";
    EXPECT_EQ(say(speakFrequency), (Lines{"nc"}));
}

// All three conditions must hold together. Split states 1 and 2 both count as on, and the last two
// rows each break one other condition while split stays at 2.
TEST_F(SpokenValues, VfoBIsNamedOnlyWithSplitOnNoOffsetAndNothingSelected) {
    struct Row {
        const char* name;
        int split;
        int repeater;
        InputMode mode;
        bool vfob;
    } rows[] = {
        {"split on", 2, 0, InputMode::Idle, true},
        {"split just selected", 1, 0, InputMode::Idle, true},
        {"split off", 0, 0, InputMode::Idle, false},
        {"repeater offset on", 2, 1, InputMode::Idle, false},
        {"a value selected", 2, 0, InputMode::Power, false},
    };
    s.frequencyText = "   14.080000";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        s.splitState = r.split;
        s.repeaterState = r.repeater;
        s.inputMode = r.mode;
        Lines expected = {"1", "4", "point", "0", "8", "mhz"};
        if (r.vfob) {
            expected.insert(expected.begin(), "vfob");
        }
        EXPECT_EQ(say(speakFrequency), expected);
    }
}

// The mode word and the repeater word are independent: codes 6 and 0 give no mode word, yet code 0
// with an offset still says "repeater.wav". Offset states 1 and 2 sound the same, and the word
// comes last, after "nar".
TEST_F(SpokenValues, ModeWordsAndTheRepeaterOffset) {
    struct Row {
        int mode;
        int repeater;
        Lines spoken;
    } rows[] = {
        {kModeLsb, 0, {"lsb.wav"}},
        {kModeUsb, 0, {"usb.wav"}},
        {kModeCw, 0, {"cw.wav"}},
        {kModeAm, 0, {"am.wav"}},
        {kModeFmNarrow, 0, {"fm.wav", "nar"}},
        {kModeFm, 0, {"fm.wav"}},
        {6, 0, {}},
        {0, 0, {}},
        {kModeFmNarrow, 1, {"fm.wav", "nar", "repeater.wav"}},
        {kModeFm, 2, {"fm.wav", "repeater.wav"}},
        {kModeUsb, 1, {"usb.wav", "repeater.wav"}},
        {0, 1, {"repeater.wav"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << "mode " << r.mode << " repeater " << r.repeater);
        s.modeCode = r.mode;
        s.repeaterState = r.repeater;
        EXPECT_EQ(say(speakMode), r.spoken);
    }
}

// Widths are in units of 10 Hz, so 240 is 2.40 kHz. The second decimal is cut, not rounded: 245
// still says 2.4. Below 10 units one decimal would say only 0.0, so both are spoken: 5 gives "0",
// "point", "0", "5".
TEST_F(SpokenValues, FilterWidthInKilohertzToOneDecimal) {
    struct Row {
        const char* name;
        int width;
        Lines spoken;
    } rows[] = {
        {"2.40 kHz", 240, {"bw", "2", "point", "4", "khz"}},
        {"third digit not spoken", 245, {"bw", "2", "point", "4", "khz"}},
        {"1.05 kHz", 105, {"bw", "1", "point", "0", "khz"}},
        {"500 Hz", 50, {"bw", "0", "point", "5", "khz"}},
        {"100 Hz", 10, {"bw", "0", "point", "1", "khz"}},
        {"50 Hz says its hundredths", 5, {"bw", "0", "point", "0", "5", "khz"}},
        {"90 Hz", 9, {"bw", "0", "point", "0", "9", "khz"}},
        {"no width", 0, {"bw", "0", "point", "0", "0", "khz"}},
        {"4.00 kHz", 400, {"bw", "4", "point", "0", "khz"}},
        {"22 kHz, an FM width", 2200, {"bw", "2", "2", "point", "0", "khz"}},
        {"13.5 kHz", 1350, {"bw", "1", "3", "point", "5", "khz"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        s.filterWidth = r.width;
        EXPECT_EQ(say(speakFilterWidth), r.spoken);
    }
}

// The number is read from the command text, not from a separate power field. Leading zeros are
// skipped but the last digit always stays, so PC000 says "0" and PC010 says "1", "0".
TEST_F(SpokenValues, PowerFromThePowerCommand) {
    struct Row {
        const char* command;
        Lines spoken;
    } rows[] = {
        {"PC005", {"5", "watts"}},           {"PC012", {"1", "2", "watts"}},
        {"PC000", {"0", "watts"}},           {"PC010", {"1", "0", "watts"}},
        {"PC099", {"9", "9", "watts"}},      {"PC110", {"1", "1", "0", "watts"}},
        {"PC100", {"1", "0", "0", "watts"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.command);
        s.commandText = r.command;
        EXPECT_EQ(say(speakPower), r.spoken);
    }
}

// Bands count from 1, hence the shifted index into names. Band 12 says "un" without "metres", and
// values outside 1 to 12 must stay silent.
TEST_F(SpokenValues, BandNames) {
    const char* names[] = {"160", "80", "60", "40", "30", "20", "17", "15", "12", "10", "6"};
    for (int band = 1; band <= 11; ++band) {
        SCOPED_TRACE(band);
        s.bandIndex = band;
        EXPECT_EQ(say(speakBand), (Lines{names[band - 1], "metres"}));
    }
    s.bandIndex = 12;
    EXPECT_EQ(say(speakBand), (Lines{"un"}));
    for (int outside : {0, 13, kNoBand, -1}) {
        SCOPED_TRACE(outside);
        s.bandIndex = outside;
        EXPECT_EQ(say(speakBand), Lines{});
    }
}

// The text counts tenths: "015" is 1.5, and from "100" up "g10" replaces the digits. Report state
// 1 speaks the long form and moves to 2, after which the bare number is used. State 0 keeps the
// long form and stays 0, and a nonzero transmit state brings the long form back even in state 2.
TEST_F(SpokenValues, SwrLongFormOnceThenTheBareNumber) {
    struct Row {
        const char* name;
        const char* swr;
        int report;
        int transmit;
        Lines spoken;
        int reportAfter;
    } rows[] = {
        {"first automatic reading", "015", 1, 0, {"SWR", "1", "point", "5", "21"}, 2},
        {"later automatic reading", "015", 2, 0, {"1", "point", "5"}, 2},
        {"reports off: meter key", "099", 0, 0, {"SWR", "9", "point", "9", "21"}, 0},
        {"transmitting by key", "010", 2, 12, {"SWR", "1", "point", "0", "21"}, 2},
        {"10 or more", "123", 0, 0, {"SWR", "g10", "21"}, 0},
        {"10 or more, bare", "100", 2, 0, {"g10"}, 2},
        {"nothing read yet", "", 2, 0, {"point"}, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        s.swrText = r.swr;
        s.swrReport = r.report;
        s.transmitState = r.transmit;
        EXPECT_EQ(say(speakSwr), r.spoken);
        EXPECT_EQ(s.swrReport, r.reportAfter);
    }
}

// The digit comes from the text and "plus" from the value: text "9" with value 9 is plain, with
// value 12 it adds "plus".
TEST_F(SpokenValues, SMeterDigitAndPlusAboveS9) {
    struct Row {
        const char* text;
        int value;
        Lines spoken;
    } rows[] = {
        {"7", 7, {"s.wav", "7.wav"}},
        {"0", 0, {"s.wav", "0.wav"}},
        {"9", 9, {"s.wav", "9.wav"}},
        {"9", 12, {"s.wav", "9.wav", "plus"}},
    };
    for (const auto& r : rows) {
        // Traced by value because two rows share the text "9".
        SCOPED_TRACE(r.value);
        s.sMeterText = r.text;
        s.sMeterValue = r.value;
        EXPECT_EQ(say(speakSMeter), r.spoken);
    }
}

}  // namespace
}  // namespace vorlin
