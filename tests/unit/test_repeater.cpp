// The repeater offset key on each model and band, and the icon check that
// first brings the radio to no offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/repeater.h"
#include "fake/fake_platform.h"
#include "fake/scripted_radio.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using testing::ScriptedRadio;
using Lines = std::vector<std::string>;

const Lines kIconCheck = {"> IC;", "say delay"};

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Repeater : ::testing::Test {
    FakePlatform fake;
    PanelState s{fake};
    ScriptedRadio radio = ScriptedRadio::k3();

    void SetUp() override {
        connectRadio(fake, s, radio);
        s.repeaterOffsetText = "-0600";
    }
    // Presses the offset key once; returns what went on the line and was said.
    Lines press() {
        fake.clearJournal();
        setRepeaterOffset(s);
        return fake.session(1);
    }
};

TEST_F(Repeater, OffsetStepsPerModelAndBand) {
    struct Row {
        const char* name;
        int model;
        int band;
        const char* offset;
        std::vector<Lines> presses;  // session of each press, in turn
        std::vector<int> states;
    } rows[] = {
        {"K3 on 10 m",
         kModelK3,
         10,
         "-0600",
         {kIconCheck + Lines{"> SWH17;", "say repeater", "say on"},
          {"> SWH17;", "> SWH17;;", "say repeater", "say off"}},
         {1, 0}},
        {"KX3 on 6 m, + offset",
         kModelKx3,
         11,
         "+0600",
         {kIconCheck + Lines{"> SWH14;", "> SWH14;;", "say repeater", "say on"},
          {"> SWH14;", "say repeater", "say off"}},
         {2, 0}},
        {"K3 on 6 m, - offset",
         kModelK3,
         11,
         "-0600",
         {kIconCheck + Lines{"> SWH17;", "say repeater", "say on"},
          {"> SWH17;", "> SWH17;;", "say repeater", "say off"}},
         {1, 0}},
        // Its SWH18 is SPLIT, and it has no offset switch of its own.
        {"KX2 on 10 m: no offset switch, nothing sent", kModelKx2, 10, "-0600", {{"say invalid"}}, {0}},
        {"K3 on 20 m: the switch alone, the icon checked each time",
         kModelK3,
         6,
         "-0600",
         {kIconCheck + Lines{"> SWH17;", "say repeater", "say on"},
          kIconCheck + Lines{"> SWH17;", "> SWH17;;", "say repeater", "say off"}},
         {1, 0}},
        {"KX2 on 6 m: refused", kModelKx2, 11, "-0600", {{"say invalid"}}, {0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        s.radioModel = r.model;
        s.bandIndex = r.band;
        s.repeaterOffsetText = r.offset;
        s.repeaterState = 0;
        s.offsetCheckedBands = 0;
        for (std::size_t i = 0; i < r.presses.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(press(), r.presses[i]);
            EXPECT_EQ(s.repeaterState, r.states[i]);
        }
    }
}

TEST_F(Repeater, IconIsCheckedOnceARunFor10mAnd6mEach) {
    s.radioModel = kModelK3;
    s.bandIndex = 10;
    readIconStatus(s);
    readIconStatus(s);
    EXPECT_EQ(fake.session(1), kIconCheck);
    EXPECT_EQ(s.offsetCheckedBands, 1);
    s.bandIndex = 11;
    readIconStatus(s);
    readIconStatus(s);
    EXPECT_EQ(fake.session(1), kIconCheck + kIconCheck);
    EXPECT_EQ(s.offsetCheckedBands, 3);
    s.bandIndex = 10;
    readIconStatus(s);
    EXPECT_EQ(fake.written(1).size(), 2u);
}

TEST_F(Repeater, OffsetShowingIsPressedAwayUntilTheIconClears) {
    struct Row {
        const char* name;
        int model;
        int stateBefore;
        Lines session;
    } rows[] = {
        {"K3", kModelK3, 0, kIconCheck + Lines{"> SWH17;"} + kIconCheck},
        {"KX3, offset believed on: pressed twice", kModelKx3, 1,
         kIconCheck + Lines{"> SWH14;", "> SWH14;;"} + kIconCheck},
        {"KX2: no offset switch, nothing asked or pressed", kModelKx2, 0, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fake.clearJournal();
        s.radioModel = r.model;
        s.bandIndex = 10;
        s.offsetCheckedBands = 0;
        s.repeaterState = r.stateBefore;
        radio.queued["IC;"] = {ScriptedRadio::iconStatus(2), ScriptedRadio::iconStatus(0)};
        readIconStatus(s);
        EXPECT_EQ(fake.session(1), r.session);
        EXPECT_EQ(s.repeaterState, r.stateBefore);
    }
}

// Each correction is read back over the switch settle time before the next.
TEST_F(Repeater, OffsetThatNeverClearsGetsThreePresses) {
    s.radioModel = kModelK3;
    s.bandIndex = 10;
    s.repeaterState = 2;
    radio.answers["IC;"] = ScriptedRadio::iconStatus(1);
    readIconStatus(s);
    const Lines w = fake.written(1);
    EXPECT_EQ(std::count(w.begin(), w.end(), "IC;"), 11);
    EXPECT_EQ(std::count(w.begin(), w.end(), "SWH17;"), 3);
    EXPECT_EQ(s.repeaterState, 0);
}

// A radio that never answers "IC": five queries, "nc", and the offset is left
// as the program has it; the key then steps it as usual.
TEST_F(Repeater, UnansweredIconQueriesGiveUpAfterFive) {
    s.radioModel = kModelK3;
    s.bandIndex = 10;
    radio.silent = true;
    // Each query waits out the radio's worst answer time.
    const Lines unanswered = {"> IC;", "say delay", "say delay"};
    const Lines expected = unanswered + unanswered + unanswered + unanswered + unanswered +
                           Lines{"say nc", "> SWH17;", "say repeater", "say on"};
    EXPECT_EQ(press(), expected);
    EXPECT_EQ(s.repeaterState, 1);
}

TEST_F(Repeater, IconAnswerAfterOtherBytesIsFound) {
    s.radioModel = kModelK3;
    s.bandIndex = 10;
    s.repeaterState = 0;
    radio.queued["IC;"] = {"FA00028500000;" + ScriptedRadio::iconStatus(0)};
    readIconStatus(s);
    EXPECT_EQ(fake.session(1), kIconCheck);
}

}  // namespace
}  // namespace vorlin
