// The setting keys and the arrow steps that follow them: limits and the
// words at them, the commands' formats, band stepping, mode, filter width,
// power, audio peak filter, monitor, tuner and the options read-out.
#include <gtest/gtest.h>

#include <string>

#include "controls/steps.h"
#include "unit/key_session.h"

namespace vorlin {
namespace {

using testing::Lines;
using testing::Panel;
using testing::ScriptedRadio;
using namespace vk;

// One arrow press on one setting: the field is loaded with value, the key is pressed, and the
// field must then hold after.
struct StepRow {
    const char* name;
    InputMode inputMode;
    // A pointer to member lets one table drive settings kept in different fields of PanelState.
    int PanelState::*field;
    int value;
    int mode;
    int key;
    Lines session;
    int after;
};

// Presses one key on a fresh panel, so no row depends on what an earlier row left behind. The
// frequency is fixed; the mode varies because the limits of the filter width depend on it.
void runStep(const StepRow& r) {
    SCOPED_TRACE(r.name);
    Panel p;
    p.showing(14200000, r.mode);
    // The dots bind tighter than ".*", so this reads as (p.s).*(r.field).
    p.s.*r.field = r.value;
    p.s.inputMode = r.inputMode;
    p.press({r.key});
    EXPECT_EQ(p.session(), r.session);
    EXPECT_EQ(p.s.*r.field, r.after);
    // A step must leave its setting selected, so that the next arrow press acts on the same one.
    EXPECT_EQ(p.s.inputMode, r.inputMode);
}

// Power goes to the radio and is read back: the value the radio took is the
// one kept, and "max" is said at the radio's own top for the model, band
// and amplifier, or when the radio took less than was asked.
TEST(SettingSteps, PowerIsWhatTheRadioTookWithinItsOwnTop) {
    // The level asked for and the level kept can differ. With start 10 and radioTop 10, Up asks
    // for PC011, the radio reads back 10, and 10 is kept with "max" said. In the configured 20 W
    // row PC020 is sent, the reading is 12, and 12 replaces the 20.
    const struct {
        const char* name;
        int model;
        bool amplifier;
        int hz;
        int radioTop;  // what the radio takes at most
        int start;
        int key;
        // Each row sets the power, queries it and waits before a limit word is said, because the
        // word depends on the reading that comes back.
        Lines session;
        int after;
    } rows[] = {
        {"K3 up to 12 W",
         kModelK3,
         false,
         14200000,
         12,
         11,
         kUp,
         {"> PC012;", "> PC;", "say delay", "say max"},
         12},
        {"K3 at 12 W",
         kModelK3,
         false,
         14200000,
         12,
         12,
         kUp,
         {"> PC012;", "> PC;", "say delay", "say max"},
         12},
        {"KX3 on 15 m reaches 15 W",
         kModelKx3,
         false,
         21200000,
         15,
         13,
         kUp,
         {"> PC014;", "> PC;", "say delay"},
         14},
        {"KX3 at 15 W on 15 m",
         kModelKx3,
         false,
         21200000,
         15,
         14,
         kUp,
         {"> PC015;", "> PC;", "say delay", "say max"},
         15},
        {"KX2 on 40 m stops at 12 W",
         kModelKx2,
         false,
         7100000,
         12,
         12,
         kUp,
         {"> PC012;", "> PC;", "say delay", "say max"},
         12},
        {"a configured 20 W that the radio cut",
         kModelK3,
         false,
         14200000,
         12,
         20,
         kUp,
         {"> PC020;", "> PC;", "say delay", "say max"},
         12},
        {"a radio that takes less than its documented top",
         kModelKx3,
         false,
         21200000,
         10,
         10,
         kUp,
         {"> PC011;", "> PC;", "say delay", "say max"},
         10},
        {"with an amplifier into three digits",
         kModelK3,
         true,
         14200000,
         110,
         99,
         kUp,
         {"> PC100;", "> PC;", "say delay"},
         100},
        {"with an amplifier at 110 W",
         kModelKx3,
         true,
         7100000,
         110,
         110,
         kUp,
         {"> PC110;", "> PC;", "say delay", "say max"},
         110},
        {"110 W steps down in three digits",
         kModelK3,
         true,
         14200000,
         110,
         110,
         kDown,
         {"> PC109;", "> PC;", "say delay"},
         109},
        {"power down", kModelK3, false, 14200000, 12, 5, kDown, {"> PC004;", "> PC;", "say delay"}, 4},
        {"power at zero",
         kModelK3,
         false,
         14200000,
         12,
         0,
         kDown,
         {"> PC000;", "> PC;", "say delay", "say min"},
         0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(ScriptedRadio::k3(), r.model);
        // The fake radio's own ceiling, set apart from the model, lets a row have a radio that
        // takes less than the program expects.
        p.radio.powerTop = r.radioTop;
        p.s.amplifierFitted = r.amplifier ? 1 : 0;
        // The frequency matters to the limit: the KX3 rows on 21.2 MHz go up to 15 W, while the
        // KX2 row on 7.1 MHz ends at 12 W.
        p.showing(r.hz, kModeUsb);
        p.s.powerLevel = r.start;
        p.s.inputMode = InputMode::Power;
        p.press({r.key});
        EXPECT_EQ(p.session(), r.session);
        EXPECT_EQ(p.s.powerLevel, r.after);
    }
}

// AF gain up to the model's useful top: the K3's full scale of 250, about
// 60 on the KX radios; a value above it is kept, never lowered by Up.
TEST(SettingSteps, AfGainStopsAtTheModelsTop) {
    // The step is 5, cut at the top: 95 gives 100, while 248 would give 253 and becomes 250. A
    // start of 195 on the KX2 is already past its top, so the same 195 is sent again.
    const struct {
        const char* name;
        int model;
        int start;
        // Here "max" comes before the command, unlike power, since this limit is checked without
        // asking the radio.
        Lines session;
        int after;
    } rows[] = {
        {"K3 past 99", kModelK3, 95, {"> AG100;"}, 100},
        {"K3 to 250", kModelK3, 248, {"say max", "> AG250;"}, 250},
        {"KX3 to 60", kModelKx3, 58, {"say max", "> AG060;"}, 60},
        {"KX2 above 60 is kept", kModelKx2, 195, {"say max", "> AG195;"}, 195},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(ScriptedRadio::k3(), r.model);
        p.s.afGain = r.start;
        p.s.inputMode = InputMode::AfGain;
        p.press({kUp});
        EXPECT_EQ(p.session(), r.session);
        EXPECT_EQ(p.s.afGain, r.after);
    }
}

// An AF gain or blanker level the start-up could not read is read before
// its first step; while the radio does not answer, the step sends nothing.
TEST(SettingSteps, AnUnreadGainOrLevelIsReadBeforeItsFirstStep) {
    // When the radio answers, the step starts from the value just read, not from the zero in the
    // field: a reading of 30 gives AG035. When it stays silent, two waits pass, "noread" is said
    // and no set command follows, so a made-up level never reaches the radio.
    const struct {
        const char* name;
        InputMode mode;
        bool silent;
        Lines session;
    } rows[] = {
        {"AF gain read", InputMode::AfGain, false, {"> AG;", "say delay", "> AG035;"}},
        {"blanker levels read", InputMode::NbLevel, false, {"> NL;", "say delay", "> NL0600;"}},
        {"AF gain unanswered", InputMode::AfGain, true, {"> AG;", "say delay", "say delay", "say noread"}},
        {"blanker unanswered", InputMode::NbLevel, true, {"> NL;", "say delay", "say delay", "say noread"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        // Clearing the two known flags is what marks the values as unread; a plain 0 in afGain or
        // nbLevel is also a valid setting.
        p.s.afGainKnown = 0;
        p.s.nbLevelKnown = 0;
        p.s.afGain = 0;
        p.s.nbLevel = 0;
        // The NL command carries two more digits after the level, and the row expects them
        // complete (NL0600) although this text starts out empty.
        p.s.nbIfLevelText.clear();
        p.radio.silent = r.silent;
        p.s.inputMode = r.mode;
        p.press({kUp});
        EXPECT_EQ(p.session(), r.session);
    }
}

// The arrows move RF gain by 2, AF gain by 5, blanker level and keyer speed by 1, and filter width
// by 10. Limit words differ by setting: RF gain says "min" on reaching 220 from 222, but the
// blanker level reaches 21 from 20 in silence and says "max" on the next press. For the filter
// width the word follows the command; for the others in this table it goes first.
TEST(SettingSteps, PowerGainsLevelAndSpeedStayInsideTheirLimits) {
    using S = PanelState;
    // An RF gain of 190, already below the floor of 220, is sent back unchanged, because raising
    // it on a Down press would move the setting the wrong way. AM and FM widths are cut without a
    // word: 15 becomes 10, and 9995 becomes 9999, the most that four digits can hold.
    const StepRow rows[] = {
        {"RF gain down", InputMode::RfGain, &S::rfGain, 250, kModeUsb, kDown, {"> RG248;"}, 248},
        {"an RF gain the radio had below the floor is not raised",
         InputMode::RfGain,
         &S::rfGain,
         190,
         kModeUsb,
         kDown,
         {"say min", "> RG190;"},
         190},
        {"RF gain to its floor",
         InputMode::RfGain,
         &S::rfGain,
         222,
         kModeUsb,
         kDown,
         {"say min", "> RG220;"},
         220},
        {"RF gain to its top",
         InputMode::RfGain,
         &S::rfGain,
         248,
         kModeUsb,
         kUp,
         {"say max", "> RG250;"},
         250},
        {"AF gain up", InputMode::AfGain, &S::afGain, 25, kModeUsb, kUp, {"> AG030;"}, 30},
        {"AF gain at the K3's full scale steps down in three digits",
         InputMode::AfGain,
         &S::afGain,
         250,
         kModeUsb,
         kDown,
         {"> AG245;"},
         245},
        {"AF gain below zero", InputMode::AfGain, &S::afGain, 3, kModeUsb, kDown, {"say min", "> AG000;"}, 0},
        {"AF gain single digit", InputMode::AfGain, &S::afGain, 10, kModeUsb, kDown, {"> AG005;"}, 5},
        {"NB level reaching 21 is silent",
         InputMode::NbLevel,
         &S::nbLevel,
         20,
         kModeUsb,
         kUp,
         {"> NL2100;"},
         21},
        {"NB level past 21",
         InputMode::NbLevel,
         &S::nbLevel,
         21,
         kModeUsb,
         kUp,
         {"say max", "> NL2100;"},
         21},
        {"NB level below 0",
         InputMode::NbLevel,
         &S::nbLevel,
         0,
         kModeUsb,
         kDown,
         {"say min", "> NL0000;"},
         0},
        {"NB level down", InputMode::NbLevel, &S::nbLevel, 5, kModeUsb, kDown, {"> NL0400;"}, 4},
        {"keyer speed below 8",
         InputMode::Keyer,
         &S::keyerSpeed,
         8,
         kModeCw,
         kDown,
         {"say min", "> KS008;"},
         8},
        {"keyer speed reaching 50 is silent",
         InputMode::Keyer,
         &S::keyerSpeed,
         49,
         kModeCw,
         kUp,
         {"> KS050;"},
         50},
        {"keyer speed past 50",
         InputMode::Keyer,
         &S::keyerSpeed,
         50,
         kModeCw,
         kUp,
         {"say max", "> KS050;"},
         50},
        {"CW width at its top",
         InputMode::FilterWidth,
         &S::filterWidth,
         100,
         kModeCw,
         kUp,
         {"> BW0100;", "say max"},
         100},
        {"CW width to its floor",
         InputMode::FilterWidth,
         &S::filterWidth,
         30,
         kModeCw,
         kDown,
         {"> BW0020;", "say min"},
         20},
        {"USB width to its floor",
         InputMode::FilterWidth,
         &S::filterWidth,
         110,
         kModeUsb,
         kDown,
         {"> BW0100;", "say min"},
         100},
        {"USB width up", InputMode::FilterWidth, &S::filterWidth, 240, kModeUsb, kUp, {"> BW0250;"}, 250},
        {"USB width to its top",
         InputMode::FilterWidth,
         &S::filterWidth,
         400,
         kModeUsb,
         kUp,
         {"> BW0400;", "say max"},
         400},
        {"AM width kept at 10",
         InputMode::FilterWidth,
         &S::filterWidth,
         15,
         kModeAm,
         kDown,
         {"> BW0010;"},
         10},
        {"FM width kept to four digits",
         InputMode::FilterWidth,
         &S::filterWidth,
         9995,
         kModeFm,
         kUp,
         {"> BW9999;"},
         9999},
        {"FM narrow width from the start value",
         InputMode::FilterWidth,
         &S::filterWidth,
         2400,
         kModeFmNarrow,
         kDown,
         {"> BW2390;"},
         2390},
        {"menu digits have no step", InputMode::MenuNumber, &S::powerLevel, 10, kModeUsb, kUp, {}, 10},
    };
    for (const auto& r : rows) {
        runStep(r);
    }
}

// RG takes three digits and BW four, padded with zeros. The floor of 220 belongs to the arrow step
// and not to setRfGain, which sends 5 as RG005. setFilterWidth does apply the mode's floor: 50
// goes out as 100 in USB but stays 50 in CW.
TEST(SettingSteps, CommandFormatsOfTheTwoHelpers) {
    Panel p;
    p.s.modeCode = kModeUsb;
    p.s.rfGain = 5;
    setRfGain(p.s);
    p.s.filterWidth = 50;
    setFilterWidth(p.s);
    p.s.modeCode = kModeCw;
    // The width is set again so that the CW case starts from 50 whatever the USB call left in the
    // field.
    p.s.filterWidth = 50;
    setFilterWidth(p.s);
    EXPECT_EQ(p.sent(), (Lines{"RG005;", "BW0100;", "BW0050;"}));
}

// Band indexes run from 1 for 160 m to 11 for 6 m, with 12 for general coverage. The KX2 has
// neither 160 m nor 6 m, so its steps must skip 1 and 11 in both directions, also when they start
// from general coverage.
TEST(BandSteps, UpAndDownWrapAroundTheModelsBands) {
    const struct {
        const char* name;
        int model;
        int hz;
        int key;
        int band;
    } rows[] = {
        {"6 m up on a KX3 is 160 m", kModelKx3, 50150000, kUp, 1},
        {"10 m up on a KX2 is 80 m", kModelKx2, 28500000, kUp, 2},
        {"160 m down on a K3 is general coverage", kModelK3, 1900000, kDown, 12},
        {"80 m down on a KX2 is 10 m", kModelKx2, 3600000, kDown, 10},
        {"general coverage up is 160 m", kModelK3, 9600000, kUp, 1},
        {"40 m down is 60 m", kModelK3, 7100000, kDown, 3},
        {"general coverage up on a KX2 is 80 m, not 160 m", kModelKx2, 9600000, kUp, 2},
        {"general coverage down on a KX2 is 10 m, not 6 m", kModelKx2, 9600000, kDown, 10},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(ScriptedRadio::k3(), r.model);
        p.showing(r.hz, kModeUsb);
        // B selects band stepping and the arrow then moves from the band in use, so the order of
        // the two keys matters.
        p.press({kB, r.key});
        EXPECT_EQ(p.s.bandIndex, r.band);
        // Twelve characters of the record after the "F" make a tuning command of the form
        // FA00007030000;. The record is read after the key press, as it stands at that moment.
        const std::string tuned = "F" + p.s.bandRecords[r.band].mid(3, 12) + ";";
        EXPECT_EQ(p.sent().front(), tuned);
        EXPECT_EQ(p.sent().back(), tuned);  // resent by the step section
    }
}

// General coverage counts as being above 10 m because its index is 12, so 9.6 MHz gets FM narrow
// although 7.1 MHz does not.
TEST(ModeKey, MCyclesWithFmNarrowOnlyFrom10MetresUp) {
    const struct {
        const char* name;
        int hz;
        int from;
        int to;
    } rows[] = {
        {"LSB to USB", 7100000, kModeLsb, kModeUsb},
        {"AM on 40 m skips FM narrow", 7100000, kModeAm, kModeLsb},
        {"AM on 10 m goes to FM narrow", 28500000, kModeAm, kModeFmNarrow},
        {"AM on general coverage goes to FM narrow", 9600000, kModeAm, kModeFmNarrow},
        {"FM narrow to LSB", 28500000, kModeFmNarrow, kModeLsb},
        {"FM wide to LSB", 28500000, kModeFm, kModeLsb},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.showing(r.hz, r.from);
        // Marks 10 m (1) and 6 m (2) as already checked, so readIconStatus has no reason to query
        // the icons on those bands.
        p.s.offsetCheckedBands = 3;
        p.press({kM});
        EXPECT_EQ(p.s.modeCode, r.to);
    }
    Panel outside;
    outside.showing(2500000, kModeAm);
    // With no band at all FM narrow is skipped as well: AM goes on to LSB, and just the word and
    // MD1 go out.
    outside.s.bandIndex = kNoBand;
    outside.press({kM});
    EXPECT_EQ(outside.session(), (Lines{"say lsb.wav", "> MD1;"}));
}

// Widths are kept in tens of hertz, so 240 is spoken as 2.4 kHz and 2200 as 22.0 kHz.
TEST(FilterWidthKey, WReadsTheWidthOrAssumesTheUsualOne) {
    Panel p;
    p.showing(14200000, kModeUsb);
    p.press({kW});
    EXPECT_EQ(p.session(), (Lines{"> BW;", "say delay", "say bw", "say 2", "say point", "say 4", "say khz"}));
    EXPECT_EQ(p.s.filterWidth, 240);
    EXPECT_EQ(p.s.inputMode, InputMode::FilterWidth);

    Panel silent;
    silent.radio.silent = true;
    silent.showing(7030000, kModeCw);
    silent.press({kW});
    // The parentheses build eleven copies of "BW;", the number of queries sent before the key
    // gives up.
    EXPECT_EQ(silent.sent(), Lines(11, "BW;"));
    // The width assumed for CW is 100, that is 1 kHz, and it is still spoken to the end like one
    // that was read.
    EXPECT_EQ(silent.s.filterWidth, 100);
    EXPECT_EQ(silent.said().back(), "khz");

    // An FM width of 22 kHz keeps its first digit.
    Panel fm;
    fm.radio.answers["BW;"] = "BW2200;";
    fm.showing(29600000, kModeFm);
    fm.press({kW});
    EXPECT_EQ(fm.said(), (Lines{"delay", "bw", "2", "2", "point", "0", "khz"}));
    EXPECT_EQ(fm.s.filterWidth, 2200);
}

// Each key speaks from the stored state, so no query goes out. P reads out its value, while R and
// A say just their name.
TEST(AdjustmentKeys, PRAAndLSelectTheirSettingWithoutSending) {
    Panel p;
    p.s.powerLevel = 5;
    p.press({kP});
    EXPECT_EQ(p.session(), (Lines{"say Power", "say 5", "say watts"}));
    EXPECT_EQ(p.s.inputMode, InputMode::Power);
    p.clear();
    p.press({kR});
    EXPECT_EQ(p.session(), (Lines{"say rf"}));
    EXPECT_EQ(p.s.inputMode, InputMode::RfGain);
    p.clear();
    p.press({kA});
    EXPECT_EQ(p.session(), (Lines{"say ag"}));
    EXPECT_EQ(p.s.inputMode, InputMode::AfGain);
    p.clear();
    p.press({kL});  // noise blanker off: the level key does nothing
    EXPECT_TRUE(p.session().empty());
    // The refused L must also keep the earlier selection, or the next arrow press would change a
    // setting the operator did not choose.
    EXPECT_EQ(p.s.inputMode, InputMode::AfGain);
}

TEST(AdjustmentKeys, PowerOfThreeDigitsIsSpokenAndSentAsTheRadioTakesIt) {
    Panel p;
    p.s.powerLevel = 110;
    p.s.amplifierFitted = 1;
    // The fake radio must accept 109, or it would cut the level as in the power table above.
    p.radio.powerTop = 110;
    p.press({kP, kDown});
    EXPECT_EQ(p.session(),
              (Lines{"say Power", "say 1", "say 1", "say 0", "say watts", "> PC109;", "> PC;", "say delay"}));
}

// Builds an "IC" answer of five status bytes in which the third alone varies. Starting from a
// std::string makes each "+" append a character instead of adding two char values as integers.
std::string iconReply(unsigned char third) {
    return std::string("IC") + '\x80' + '\x80' + static_cast<char>(third) + '\x80' + '\x80' + ";";
}

// The direction of the switch comes from the radio's answer: neither panel sets apfOn, yet one
// sends AP1 and the other AP0. The frequency command follows in both cases.
TEST(AudioPeakFilterKey, F6SwitchesTheFilterInCwAndGoesOnToResend) {
    Panel p;
    p.showing(7030000, kModeCw);
    p.press({kF6});
    EXPECT_EQ(p.session(), (Lines{"> IC;", "say delay", "say apf", "say on", "> AP1;", "> FA00007030000;"}));
    EXPECT_EQ(p.s.apfOn, 1);

    Panel on;
    // The value 32 in the third byte means that the filter is on, so this press has to turn it
    // off.
    on.radio.answers["IC;"] = iconReply(0x80 | 32);
    on.showing(7030000, kModeCw);
    on.press({kF6});
    EXPECT_EQ(on.sent(), (Lines{"IC;", "AP0;", "FA00007030000;"}));
    EXPECT_EQ(on.s.apfOn, 0);
}

// The mode and model are tested before anything is said or sent, which is why the first two
// sessions are empty. The silent radio gets one query, and with the filter's state unknown neither
// an AP nor an FA command follows.
TEST(AudioPeakFilterKey, F6DoesNothingOutsideCwOrOnAKx2AndSaysNoReadingWithoutAnAnswer) {
    Panel usb;
    usb.showing(14200000, kModeUsb);
    usb.press({kF6});
    EXPECT_TRUE(usb.session().empty());

    Panel kx2(ScriptedRadio::kx2(), kModelKx2);
    kx2.showing(7030000, kModeCw);
    kx2.press({kF6});
    EXPECT_TRUE(kx2.session().empty());

    Panel silent;
    silent.radio.silent = true;
    silent.showing(7030000, kModeCw);
    silent.press({kF6});
    EXPECT_EQ(silent.sent(), (Lines{"IC;"}));
    // The ten waits come before "apf", so the name is spoken only once the wait for an answer is
    // over.
    Lines said(10, "delay");
    said.insert(said.end(), {"apf", "noread"});
    EXPECT_EQ(silent.said(), said);
}

TEST(MonitorKey, F9RestoresTheLastLevelWhenTheRadioShowsZero) {
    Panel p;
    // The two answers serve the first and third presses; switching off sends ML000 without a query
    // and uses none of them.
    p.radio.queued["ML;"] = {"ML025;", "ML000;"};
    p.press({kF9});
    EXPECT_EQ(p.session(), (Lines{"say mon", "say on", "> ML;", "say delay", "> ML025;"}));
    p.clear();
    p.press({kF9});
    EXPECT_EQ(p.session(), (Lines{"say mon", "say off", "> ML000;"}));
    p.clear();
    p.press({kF9});
    // The radio now reports 0, which would leave the monitor on but inaudible, so the 25
    // remembered from the first press is sent instead.
    EXPECT_EQ(p.sent(), (Lines{"ML;", "ML025;"}));
    EXPECT_EQ(p.s.monitorOn, 1);
}

// Without a reading there is no level to send back, so the second line out is again a query and no
// ML command with digits.
TEST(MonitorKey, WithoutAnAnswerTheQueryGoesOutAgain) {
    Panel p;
    p.radio.silent = true;
    p.press({kF9});
    EXPECT_EQ(p.sent(), (Lines{"ML;", "ML;;"}));
}

TEST(TunerKey, F12SwitchesTheTunerThroughMenu23) {
    Panel p;
    // This flag opens the key; the panel at the end, which leaves it alone, neither speaks nor
    // sends.
    p.s.atuInstalled = 1;
    p.press({kF12});
    // The MP value has to go out between MN023 and MN255, while menu 23 is the selected one: 002
    // for on, 001 for off.
    EXPECT_EQ(p.session(), (Lines{"say tuner", "> MN023;", "say on", "> MP002;", "> MN255;"}));
    p.clear();
    p.press({kF12});
    EXPECT_EQ(p.session(), (Lines{"say tuner", "> MN023;", "say off", "> MP001;", "> MN255;"}));

    Panel none;
    none.press({kF12});
    EXPECT_TRUE(none.session().empty());
}

// An option that is off is left out of the list, whereas the tuner is spoken in both states, with
// "is" before its on or off.
TEST(OptionsKey, OSpeaksWhatIsOnAndTheTuner) {
    Panel p;
    p.press({kO});
    EXPECT_EQ(p.said(), (Lines{"options", "tuner", "is", "off"}));
    p.clear();
    p.s.preampOn = 1;
    p.s.nrOn = 1;
    p.s.apfOn = 1;
    p.s.atuAuto = 1;
    p.press({kO});
    EXPECT_EQ(p.said(), (Lines{"options", "preamp", "on", "nr", "on", "apf", "on", "tuner", "is", "on"}));
    // The read-out comes from the stored flags alone, so the key puts nothing on the line.
    EXPECT_TRUE(p.sent().empty());
}

}  // namespace
}  // namespace vorlin
