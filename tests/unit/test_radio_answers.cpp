// Every read that takes a value from the radio takes it only from a complete
// answer with the query's own letters: an answer cut off or garbled on the
// line gives exactly the session of no answer at all, and an earlier answer
// in front of the right one does not change what is taken from it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/on_off.h"
#include "controls/repeater.h"
#include "core/answers.h"
#include "panel/identification.h"
#include "unit/key_session.h"

namespace vorlin {
namespace {

using testing::Lines;
using testing::Panel;
using testing::ScriptedRadio;
using namespace vk;

// What the operator and the radio saw, and the state the read left.
struct Outcome {
    Lines session;
    std::string state;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "state " << o.state << ":";
    for (const auto& line : o.session) {
        out << " [" << line << "]";
    }
    return out;
}

struct ReadRow {
    const char* name;
    const char* query;  // as written
    std::string answer;
    std::string garbled;
    std::function<void(Panel&)> setUp;
    std::function<std::string(Panel&)> run;  // acts; returns the state the read sets
};

Outcome runWith(const ReadRow& r, const std::string& answer) {
    Panel p;
    if (r.setUp) {
        r.setUp(p);
    }
    p.radio.answers[r.query] = answer;
    p.clear();
    Outcome o;
    o.state = r.run(p);
    o.session = p.session();
    return o;
}

std::string startUp(Panel& p, const std::function<std::string(const PanelState&)>& field) {
    p.s.baudRate = 38400;
    p.s.powerLevel = 5;
    identifyRadio(p.s);
    return field(p.s);
}

std::string pressed(Panel& p, int key, int PanelState::*field) {
    p.press({key});
    return std::to_string(p.s.*field);
}

// Status bytes of an "IC" answer: the third carries the audio peak filter.
std::string iconStatusWithApf() {
    return std::string("IC") + '\x80' + '\x80' + '\xa0' + '\x80' + '\x80' + ";";
}

std::string withoutByte(std::string answer, std::size_t at) {
    answer.erase(at, 1);
    return answer;
}

// "IF" answer with the tune over.
const std::string kInfo = "IF00007100000     +000000 0002000001 ;";

TEST(RadioAnswers, CutOffOrGarbledCountsAsNoAnswerAndAnEarlierAnswerInFrontIsPassedOver) {
    const ReadRow rows[] = {
        {"start-up AF gain", "AG;", "AG030;", "AG0x0;", nullptr,
         [](Panel& p) { return startUp(p, [](const PanelState& s) { return std::to_string(s.afGain); }); }},
        {"start-up squelch", "SQ;", "SQ012;", "SQ0-2;", nullptr,
         [](Panel& p) {
             return startUp(p, [](const PanelState& s) { return std::to_string(s.squelchLevel); });
         }},
        {"start-up blanker level", "NL;", "NL0700;", "NL07 0;", nullptr,
         [](Panel& p) { return startUp(p, [](const PanelState& s) { return std::to_string(s.nbLevel); }); }},
        {"start-up tuner menu", "MP;", "MP001;", "MP0O1;", nullptr,
         [](Panel& p) {
             return startUp(p, [](const PanelState& s) {
                 return std::to_string(s.atuInstalled) + std::to_string(s.atuAuto);
             });
         }},
        {"start-up display icons", "DS;", ScriptedRadio::display(6),
         withoutByte(ScriptedRadio::display(6), 4), nullptr,
         [](Panel& p) {
             return startUp(
                 p, [](const PanelState& s) { return std::to_string(s.notchOn) + std::to_string(s.nrOn); });
         }},
        {"W filter width", "BW;", "BW0180;", "BW01B0;", nullptr,
         [](Panel& p) { return pressed(p, kW, &PanelState::filterWidth); }},
        {"K keyer speed", "KS;", "KS018;", "KS0l8;", nullptr,
         [](Panel& p) { return pressed(p, kK, &PanelState::keyerSpeed); }},
        {"F9 monitor level", "ML;", "ML025;", "ML0:5;", nullptr,
         [](Panel& p) {
             p.press({kF9});
             return p.s.monitorLevel.str();
         }},
        {"F6 audio peak filter", "IC;", iconStatusWithApf(), withoutByte(iconStatusWithApf(), 3),
         [](Panel& p) { p.showing(7030000, kModeCw); },
         [](Panel& p) { return pressed(p, kF6, &PanelState::apfOn); }},
        {"repeater offset icon check", "IC;", ScriptedRadio::iconStatus(0),
         withoutByte(ScriptedRadio::iconStatus(0), 2), [](Panel& p) { p.showing(28500000, kModeFmNarrow); },
         [](Panel& p) {
             readIconStatus(p.s);
             return std::to_string(p.s.repeaterState);
         }},
        {"F4 noise reduction confirmed", "DS;", ScriptedRadio::display(4),
         withoutByte(ScriptedRadio::display(4), 2), nullptr,
         [](Panel& p) { return pressed(p, kF4, &PanelState::nrOn); }},
        {"F5 notch confirmed", "DS;", ScriptedRadio::display(2), withoutByte(ScriptedRadio::display(2), 2),
         nullptr, [](Panel& p) { return pressed(p, kF5, &PanelState::notchOn); }},
        {"T waits for the tune", "IF;", kInfo, withoutByte(kInfo, 14), [](Panel& p) { p.s.atuInstalled = 1; },
         [](Panel& p) { return pressed(p, kT, &PanelState::tuning); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const Outcome none = runWith(r, "");
        const Outcome answered = runWith(r, r.answer);
        ASSERT_NE(answered, none);
        EXPECT_EQ(runWith(r, r.answer.substr(0, 3)), none) << "cut off after three characters";
        EXPECT_EQ(runWith(r, r.answer.substr(0, r.answer.size() - 1)), none) << "cut off before its \";\"";
        EXPECT_EQ(runWith(r, r.garbled), none) << "garbled";
        EXPECT_EQ(runWith(r, "FA00014074000;" + r.answer), answered) << "an earlier answer in front";
        EXPECT_EQ(runWith(r, r.answer.substr(0, 4) + r.answer), answered)
            << "the start of a lost one in front";
    }
}

// The last of two complete answers is the radio's value now; the value bytes
// of a fixed-length answer are taken by position, whatever they hold.
TEST(RadioAnswers, TheLastCompleteAnswerGivesTheValue) {
    EXPECT_EQ(answerDigits("AG030;AG045;", "AG", 3), "045");
    EXPECT_EQ(answerDigits("AG045;AG0", "AG", 3), "045");
    EXPECT_EQ(answerDigits("AG0450;", "AG", 3), std::nullopt);
    EXPECT_EQ(answerBytes("IC\x80;\x80\x80\x80;", "IC", 5), "\x80;\x80\x80\x80");
}

}  // namespace
}  // namespace vorlin
