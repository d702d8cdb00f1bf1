// The switch presses that differ by model, as the operator meets them: spot,
// mode, and a channel recall clearing a repeater offset.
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

ScriptedRadio radioOf(int model) {
    if (model == kModelKx2) {
        return ScriptedRadio::kx2();
    }
    return model == kModelKx3 ? ScriptedRadio::kx3() : ScriptedRadio::k3();
}

// Keys whose switch differs by model send that model's switch, and nothing
// where the model has none: the KX2 has no spot switch for CAT, no FM and no
// repeater offset switch (its SWH18 is SPLIT).
TEST(ModelSwitches, KeysSendOnlyTheSwitchesTheModelHas) {
    const struct {
        const char* name;
        int model;
        int mode;
        int frequency;
        int key;
        Lines session;
    } rows[] = {
        {"K3 spot", kModelK3, kModeCw, 7030000, kZ, {"say spot", "> SWT42;"}},
        {"KX3 spot", kModelKx3, kModeCw, 7030000, kZ, {"say spot", "> SWT28;"}},
        {"KX2 has no spot switch", kModelKx2, kModeCw, 7030000, kZ, {}},
        {"K3 M from AM on 10 m gives FM, its deviation menu left alone",
         kModelK3,
         kModeAm,
         28600000,
         kM,
         {"say fm.wav", "say nar", "> MD4;", "> IC;"}},
        {"KX3 M from AM on 10 m gives FM, its deviation read and set",
         kModelKx3,
         kModeAm,
         28600000,
         kM,
         {"say fm.wav", "say nar", "> MD4;", "> MN021;", "> MP;", "say delay", "> MP050;", "> MN255;"}},
        {"KX2 M from AM on 10 m gives LSB", kModelKx2, kModeAm, 28600000, kM, {"say lsb.wav", "> MD1;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(radioOf(r.model), r.model);
        p.showing(r.frequency, r.mode);
        p.press({r.key});
        const Lines session = p.session();
        ASSERT_GE(session.size(), r.session.size()) << ::testing::PrintToString(session);
        const std::size_t n = std::min(session.size(), r.session.size() + 1);
        // What follows (the read-out, the frequency resent) is the same on every model.
        EXPECT_EQ(Lines(session.begin(), session.begin() + static_cast<long>(r.session.size())), r.session)
            << ::testing::PrintToString(Lines(session.begin(), session.begin() + static_cast<long>(n)));
        for (const auto& line : session) {
            EXPECT_EQ(line.find("> SWH18"), std::string::npos);
            EXPECT_EQ(line.find("> RO"), std::string::npos);
        }
    }
}

TEST(ModelSwitches, AChannelRecallClearsARepeaterOffsetWithTheModelsHold) {
    const struct {
        const char* name;
        int model;
        int repeaterState;
        Lines offsetOff;
    } rows[] = {
        {"K3, offset just switched on", kModelK3, 1, {"> SWH17;", "> SWH17;;"}},
        {"K3, offset on", kModelK3, 2, {"> SWH17;"}},
        {"KX2 has no offset switch to press", kModelKx2, 1, {}},
        {"KX3, offset just switched on", kModelKx3, 1, {"> SWH14;", "> SWH14;;"}},
        {"KX3, offset on", kModelKx3, 2, {"> SWH14;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(radioOf(r.model), r.model);
        // Channel 3 as stored on 20 m in USB at 14.2 MHz, preamp off.
        p.s.channelRecords[3] = "0206FA00014200000FA000142000000";
        p.s.repeaterState = r.repeaterState;
        p.s.inputMode = InputMode::Power;  // G does not resend here
        p.press({kG});
        p.clear();
        p.press({'3'});
        Lines expected = r.offsetOff;
        expected.insert(expected.end(), {"say 3", "say ok", "> FA00014200000;"});
        const Lines session = p.session();
        ASSERT_GE(session.size(), expected.size());
        EXPECT_EQ(Lines(session.begin(), session.begin() + static_cast<long>(expected.size())), expected);
        EXPECT_EQ(p.s.repeaterState, 0);
        EXPECT_EQ(p.s.bandIndex, 6);
    }
}

}  // namespace
}  // namespace vorlin
