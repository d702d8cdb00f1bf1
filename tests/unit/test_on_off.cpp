// F1 to F5: the plain toggles, and noise reduction and notch, which press the
// radio's switch and read its display until the icon shows the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/on_off.h"
#include "fake/fake_platform.h"
#include "fake/scripted_radio.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using testing::ScriptedRadio;
using Lines = std::vector<std::string>;

// Fixture for the toggles: the panel state talks straight to the fake platform, with a scripted K3
// answering on port 1. The state is built on a reference to the fake, so the fake has to be
// declared first. Each test gets a fresh fixture, but rows looped over inside one test share it,
// and whatever one row leaves in the state or the radio is there for the next unless the loop sets
// it again.
struct OnOff : ::testing::Test {
    FakePlatform fake;
    PanelState s{fake};
    ScriptedRadio radio = ScriptedRadio::k3();

    void SetUp() override {
        connectRadio(fake, s, radio);
        s.radioModel = kModelK3;
        s.modeCode = kModeUsb;
        s.bandIndex = 6;
        s.bandRecords[6] = "02A00014200000B000142000001";
    }
    // Radio writes ("> ") and prompts ("say ") in one list, so a test checks the order between
    // them and not just their content.
    Lines session() const { return fake.session(1); }
};

// The record starts with a final 1, so the first toggle's 1 would not show in it; the 0 at the end
// proves that the second toggle wrote the record. The frequencies in front of that digit must come
// through unchanged.
TEST_F(OnOff, PreampTwiceOnOneBandEndsOffInTheRecord) {
    togglePreamp(s);
    togglePreamp(s);
    EXPECT_EQ(session(), (Lines{"say preamp", "say on", "> PA1;", "say preamp", "say off", "> PA0;"}));
    EXPECT_EQ(s.bandRecords[6], "02A00014200000B000142000000");
    EXPECT_EQ(s.preampOn, 0);
}

// At most the first 26 characters of the record are kept and the digit follows them. A full record
// of 27 gets its last character replaced, the 7 characters of "02A0001" become 8, and the record
// of 30 is cut back to 27.
TEST_F(OnOff, PreampDigitReplacesTheRecordsLastCharacter) {
    struct Row {
        const char* name;
        const char* before;
        const char* after;
    } rows[] = {
        {"full record", "02A00014200000B000142000000", "02A00014200000B000142000001"},
        {"short record", "02A0001", "02A00011"},
        {"long record", "02A00014200000B000142000000XYZ", "02A00014200000B000142000001"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row has to switch the preamp on, or the digit written would alternate between 1
        // and 0 from row to row.
        s.preampOn = 0;
        s.bandRecords[6] = r.before;
        togglePreamp(s);
        EXPECT_EQ(s.bandRecords[6], r.after);
    }
}

TEST_F(OnOff, PreampOutsideTheBandsTouchesNoRecord) {
    s.bandIndex = kNoBand;
    // A copy of all the records, taken before the toggle, so that a write to any band would be
    // noticed and not just one to band 6.
    auto records = s.bandRecords;
    togglePreamp(s);
    EXPECT_EQ(session(), (Lines{"say preamp", "say on", "> PA1;"}));
    EXPECT_EQ(s.bandRecords, records);
}

// The blanker's flag is 2 when on and 0 when off, never 1 here. Its two presses sit between the
// attenuator's two, which shows that neither toggle disturbs the state of the other.
TEST_F(OnOff, AttenuatorAndNoiseBlanker) {
    toggleAttenuator(s);
    toggleNoiseBlanker(s);
    EXPECT_EQ(s.nbLevelEnabled, 2);
    toggleNoiseBlanker(s);
    EXPECT_EQ(s.nbLevelEnabled, 0);
    toggleAttenuator(s);
    EXPECT_EQ(session(), (Lines{"say at", "say on", "> RA01;", "say nb", "say on", "> NB1;", "say nb",
                                "say off", "> NB0;", "say at", "say off", "> RA00;"}));
}

// In the display answers 4 stands for the noise reduction icon and 0 for no icon. K31 goes out
// before the press and K30 after the prompts, and the new state comes from the icon, not from
// flipping the old one. An unmoved icon is read five times before the switch is pressed again, as
// the last row shows: five answers of 0, a second SWT34, then the 4.
TEST_F(OnOff, NoiseReductionConfirmedByTheDisplay) {
    struct Row {
        const char* name;
        int model;
        int nrBefore;
        std::vector<std::string> displays;  // answers to successive "DS"
        Lines session;
        int nrAfter;
    } rows[] = {
        {"K3, first read shows it on",
         kModelK3,
         0,
         {ScriptedRadio::display(4)},
         {"> K31;", "> SWT34;", "> DS;", "say delay", "say nr", "say on", "> K30;"},
         1},
        {"KX3, first read shows it off",
         kModelKx3,
         1,
         {ScriptedRadio::display(0)},
         {"> K31;", "> SWH19;", "> DS;", "say delay", "say nr", "say off", "> K30;"},
         0},
        {"a reply that is no display reply costs a read, not a press",
         kModelK3,
         0,
         {"?;", ScriptedRadio::display(4)},
         {"> K31;", "> SWT34;", "> DS;", "say delay", "say delay", "> DS;", "say delay", "say nr", "say on",
          "> K30;"},
         1},
        {"an icon slow to move is read again, not pressed twice",
         kModelK3,
         0,
         {ScriptedRadio::display(0), ScriptedRadio::display(4)},
         {"> K31;", "> SWT34;", "> DS;", "say delay", "> DS;", "say delay", "say nr", "say on", "> K30;"},
         1},
        {"an icon unmoved over the settle time: pressed again",
         kModelK3,
         0,
         {ScriptedRadio::display(0), ScriptedRadio::display(0), ScriptedRadio::display(0),
          ScriptedRadio::display(0), ScriptedRadio::display(0), ScriptedRadio::display(4)},
         {"> K31;", "> SWT34;", "> DS;", "say delay", "> DS;", "say delay", "> DS;", "say delay", "> DS;",
          "say delay", "> DS;", "say delay", "> SWT34;", "> DS;", "say delay", "say nr", "say on", "> K30;"},
         1},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        fake.clearJournal();
        s.radioModel = r.model;
        s.nrOn = r.nrBefore;
        // The answers are handed out one per DS, in order, so the number of entries decides how
        // many reads a row needs. Assigning the whole queue also drops anything the row before
        // left in it.
        radio.queued["DS;"] = {r.displays.begin(), r.displays.end()};
        toggleNoiseReduction(s);
        EXPECT_EQ(session(), r.session);
        EXPECT_EQ(s.nrOn, r.nrAfter);
        EXPECT_EQ(s.pollSuspended, 0);
    }
}

// A press is confirmed over three of the radio's switch settle times: a
// display that never moves gets a press each settle time, a silent radio
// only the first press.
// A press the display never confirms is given up after three settle times;
// only what the display showed is said: the state it still shows, or "no
// reading" when it never answered (the state is then left as it was).
TEST_F(OnOff, NoiseReductionGivesUpAfterThreeSettleTimes) {
    // With answers that never change, each of the 3 presses is followed by 5 reads, 15 in all.
    // Without answers there is no second press, and the single press is followed by 8 reads.
    struct Row {
        const char* name;
        bool silent;
        int presses;
        int reads;
        const char* said;
    } rows[] = {
        {"display never changes", false, 3, 15, "off"},
        {"no display answer", true, 1, 8, "noread"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fake.clearJournal();
        radio.silent = r.silent;
        s.nrOn = 0;
        toggleNoiseReduction(s);
        const Lines w = fake.written(1);
        // The 2 added are the K31 before the presses and the K30 after the reads: 3 + 15 + 2 = 20
        // writes for the first row, 1 + 8 + 2 = 11 for the second. One write more or less and the
        // front of this slice is no longer K31.
        const Lines sent = Lines(w.end() - static_cast<long>(r.presses + r.reads + 2), w.end());
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "DS;"), r.reads);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "SWT34;"), r.presses);
        EXPECT_EQ(sent.front(), "K31;");
        EXPECT_EQ(sent.back(), "K30;");
        const Lines said = fake.said();
        EXPECT_EQ(Lines(said.end() - 2, said.end()), (Lines{"nr", r.said}));
        EXPECT_EQ(s.nrOn, 0);
        fake.port(1).writes.clear();
    }
}

TEST_F(OnOff, PollWaitsWhileTheDisplayIsRead) {
    std::vector<int> suspended;
    // The hook runs while the toggle is still inside its pause, the only moment at which the
    // suspension can be seen from outside; afterwards it is back to 0.
    fake.onSay = [&](const std::string& name) {
        if (name == "delay") {
            suspended.push_back(s.pollSuspended);
        }
    };
    // 6 is 4 + 2, the noise reduction and the notch icon together. Both toggles start from off, so
    // each is confirmed by its first read and plays one pause, which gives the two samples
    // expected below.
    radio.answers["DS;"] = ScriptedRadio::display(6);
    toggleNoiseReduction(s);
    s.notchOn = 0;
    toggleApfNotch(s);
    EXPECT_EQ(suspended, (std::vector<int>{1, 1}));
    EXPECT_EQ(s.pollSuspended, 0);
}

// On the KX2 there is no K31, no display read and no pause: the state is simply flipped and the
// operator hears "tog" instead of on or off. Notch and audio peak filter share SWH27, and the mode
// decides which of the two words is said.
TEST_F(OnOff, Kx2PressesOnceAndSaysToggled) {
    struct Row {
        const char* name;
        int mode;
        void (*operation)(PanelState&);
        Lines session;
    } rows[] = {
        {"noise reduction", kModeUsb, toggleNoiseReduction, {"> SWH19;", "say nr", "say tog"}},
        {"notch", kModeUsb, toggleApfNotch, {"> SWH27;", "say notch", "say tog"}},
        {"audio peak filter in CW", kModeCw, toggleApfNotch, {"> SWH27;", "say apf", "say tog"}},
    };
    s.radioModel = kModelKx2;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fake.clearJournal();
        s.modeCode = r.mode;
        r.operation(s);
        EXPECT_EQ(session(), r.session);
        EXPECT_EQ(s.pollSuspended, 0);
    }
    // These totals depend on the rows running one after the other on the same state, without a
    // reset between them.
    EXPECT_EQ(s.nrOn, 1);
    EXPECT_EQ(s.notchOn, 0);  // toggled twice
}

TEST_F(OnOff, NotchConfirmedByTheDisplay) {
    radio.answers["DS;"] = ScriptedRadio::display(2);
    toggleApfNotch(s);
    EXPECT_EQ(session(),
              (Lines{"> K31;", "> SWT32;", "> DS;", "say delay", "say notch", "say on", "> K30;"}));
    EXPECT_EQ(s.notchOn, 1);
    // The function line is redrawn with the notch.
    const Lines drawn = fake.drawn();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "380,250 notch"), drawn.end());

    fake.clearJournal();
    s.radioModel = kModelKx3;
    // The notch is on from the first half, so an answer without the icon is the change this press
    // waits for.
    radio.answers["DS;"] = ScriptedRadio::display(0);
    toggleApfNotch(s);
    EXPECT_EQ(session(),
              (Lines{"> K31;", "> SWH20;", "> DS;", "say delay", "say notch", "say off", "> K30;"}));
    EXPECT_EQ(s.notchOn, 0);
}

// Without a display answer the notch is pressed once and not guessed at.
TEST_F(OnOff, NotchWithoutDisplayAnswersIsPressedOnceAndNotGuessed) {
    radio.silent = true;
    // Starting from on makes both mistakes visible: flipping the state blindly and resetting it to
    // off would each end in 0.
    s.notchOn = 1;
    toggleApfNotch(s);
    const Lines w = fake.written(1);
    EXPECT_EQ(std::count(w.begin(), w.end(), "DS;"), 8);
    EXPECT_EQ(std::count(w.begin(), w.end(), "SWT32;"), 1);
    EXPECT_EQ(w.back(), "K30;");
    const Lines said = fake.said();
    EXPECT_EQ(Lines(said.end() - 2, said.end()), (Lines{"notch", "noread"}));
    EXPECT_EQ(s.notchOn, 1);
}

// On a radio that was not recognised the switch numbers are unknown: nothing
// is pressed.
TEST_F(OnOff, UnrecognisedRadioRefusesNoiseReductionAndNotch) {
    s.radioModel = kModelUnknown;
    toggleNoiseReduction(s);
    toggleApfNotch(s);
    // The refusal comes before the K31 and the switch press, so the journal holds prompts only and
    // there is nothing to undo.
    EXPECT_EQ(session(), (Lines{"say invalid", "say invalid"}));
    EXPECT_EQ(s.nrOn, 0);
    EXPECT_EQ(s.notchOn, 0);
    EXPECT_EQ(s.pollSuspended, 0);
}

}  // namespace
}  // namespace vorlin
