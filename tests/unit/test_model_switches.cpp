// The switch presses that differ by model, as the operator meets them: T
// starting and ending a tune, and a channel recall clearing a repeater offset.
#include <gtest/gtest.h>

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

TEST(ModelSwitches, TStartsAndEndsTheTuneWithTheModelsOwnSwitches) {
    const struct {
        const char* name;
        int model;
        const char* start;
        const char* end;
    } rows[] = {
        {"K3", kModelK3, "SWT19;", "SWH19;"},
        {"KX2", kModelKx2, "SWT20;", "SWH16;"},
        {"KX3", kModelKx3, "SWT44;", "SWH16;"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p(radioOf(r.model), r.model);
        p.s.atuInstalled = 1;
        p.press({kT});
        EXPECT_EQ(p.session(), (Lines{"say tune.wav", "say on.wav", std::string("> ") + r.start, "> IF;",
                                      "say delay", std::string("> ") + r.end, "> FA00007100000;"}));
        p.clear();
        p.press({kT});
        EXPECT_EQ(p.session(),
                  (Lines{"say tune.wav", "say off.wav", std::string("> ") + r.end, "> FA00007100000;"}));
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
        {"KX2 takes the K3's hold here", kModelKx2, 1, {"> SWH17;", "> SWH17;;"}},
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
