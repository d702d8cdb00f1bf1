// The key chain as the operator meets it: held keys, Shift, the debug
// record, the keypad, the guards, quitting, and the keys whose effect
// depends on the order of the chain.
#include <gtest/gtest.h>

#include <functional>

#include "link/debug_log.h"
#include "unit/key_session.h"

namespace vorlin {
namespace {

using testing::Lines;
using testing::Panel;
using testing::ScriptedRadio;
using namespace vk;

TEST(KeyDispatch, AHeldKeyActsOnceUntilItIsReleased) {
    Panel p;
    p.down(kPlus);
    p.down(kPlus);  // auto-repeat
    p.down(kF1);    // a second key while the first is held
    EXPECT_EQ(p.session(), (Lines{"> FA00008100000;"}));
    p.up(kPlus);
    p.down(kPlus);
    EXPECT_EQ(p.sent(), (Lines{"FA00008100000;", "FA00009100000;"}));
}

TEST(KeyDispatch, ShiftNeitherActsNorBlocksTheNextKey) {
    Panel p;
    p.down(kShift);
    EXPECT_TRUE(p.session().empty());
    p.down(kPlus);
    EXPECT_EQ(p.sent(), (Lines{"FA00008100000;"}));
}

// Only the held key's own release ends the hold: releasing Shift, or a key
// that was dropped meanwhile, must not let the held key's auto-repeat act.
TEST(KeyDispatch, OnlyTheHeldKeysOwnReleaseLetsItActAgain) {
    enum Edge { Down, Up };
    struct Event {
        Edge edge;
        int key;
    };
    struct Row {
        const char* name;
        std::vector<Event> events;
        Lines sent;
    } rows[] = {
        {"Shift released while Z is held",
         {{Down, kShift}, {Down, kZ}, {Up, kShift}, {Down, kZ}, {Down, kZ}},
         {"FA00007100000;"}},
        {"a second key released while Z is held",
         {{Down, kZ}, {Down, kF1}, {Up, kF1}, {Down, kZ}},
         {"FA00007100000;"}},
        {"Z released and pressed again",
         {{Down, kShift}, {Down, kZ}, {Up, kShift}, {Up, kZ}, {Down, kZ}},
         {"FA00007100000;", "FA00007100000;"}},
        {"a keypad key is released by its own code",
         {{Down, kAdd}, {Down, kAdd}, {Up, kAdd}, {Down, kAdd}},
         {"FA00008100300;", "FA00009100300;"}},
        {"the main plus does not release the keypad plus",
         {{Down, kAdd}, {Up, kPlus}, {Down, kAdd}},
         {"FA00008100300;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.showing(7100300, kModeLsb);
        for (const Event& e : r.events) {
            if (e.edge == Down) {
                p.down(e.key);
            } else {
                p.up(e.key);
            }
        }
        EXPECT_EQ(p.sent(), r.sent);
    }
}

// Keys pressed on the keypad or as brackets, and the main keys they stand
// for, give the same session from the same state.
TEST(KeyDispatch, KeypadAndBracketKeysActAsTheMainKeys) {
    struct Row {
        const char* name;
        InputMode mode;
        std::vector<int> keys;
        std::vector<int> mainKeys;
    } rows[] = {
        {"keypad digits in an entry", InputMode::Idle, {kE, 97, 100, kEnter}, {kE, '1', '4', kEnter}},
        {"keypad point", InputMode::Idle, {kE, 103, kDecimal, 97, kEnter}, {kE, '7', kPeriod, '1', kEnter}},
        {"keypad zero", InputMode::Idle, {kE, 98, 104, kEnter}, {kE, '2', '8', kEnter}},
        {"keypad plus", InputMode::Idle, {kAdd}, {kPlus}},
        {"keypad minus", InputMode::Idle, {kSubtract}, {kMinus}},
        {"close bracket is plus", InputMode::Idle, {kCloseBracket}, {kPlus}},
        {"open bracket is minus", InputMode::Idle, {kOpenBracket}, {kMinus}},
        {"open bracket in Band is 6 m", InputMode::Band, {kOpenBracket}, {kMinus}},
        {"keypad minus in Band is 6 m", InputMode::Band, {kSubtract}, {kMinus}},
        {"open bracket in FilterWidth only resends", InputMode::FilterWidth, {kOpenBracket}, {kMinus}},
        {"close bracket in FilterWidth tunes", InputMode::FilterWidth, {kCloseBracket}, {kPlus}},
        {"keypad digit picks a band", InputMode::Band, {101}, {'5'}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel viaKeypad;
        Panel viaMain;
        viaKeypad.s.inputMode = r.mode;
        viaMain.s.inputMode = r.mode;
        for (int key : r.keys) {
            viaKeypad.press({key});
        }
        for (int key : r.mainKeys) {
            viaMain.press({key});
        }
        EXPECT_FALSE(viaMain.session().empty());
        EXPECT_EQ(viaKeypad.session(), viaMain.session());
        EXPECT_EQ(viaKeypad.s.inputMode, viaMain.s.inputMode);
    }
}

TEST(KeyDispatch, TheDebugLogRecordsEachAcceptedKeyWithItsOwnCode) {
    Panel p;
    p.s.debugEnabled = 1;
    openDebugLog(p.s);
    p.down(97);  // keypad 1, recorded as "a"
    p.down(97);  // held: not recorded
    p.up(97);
    p.press({kShift, kF1});  // Shift is not recorded; F1 is "p"
    Lines keys;
    for (const auto& line : p.fake.fileLines("debug.dat")) {
        if (line.rfind("*", 0) == 0) {
            keys.push_back(line);
        }
    }
    EXPECT_EQ(keys, (Lines{"*a", "*p"}));
}

TEST(KeyDispatch, WhileTuningOnlyTuneMeterAndQuitKeysAreAccepted) {
    Panel p;
    p.s.tuning = 1;
    p.s.atuInstalled = 1;
    p.press({kF1, kPlus, kNumpad0});
    EXPECT_EQ(p.session(), (Lines{"say ton", "say ton", "say ton"}));
    EXPECT_EQ(p.s.running, 1);
    p.clear();
    p.s.swrText = "015";
    p.press({kS});  // the SWR, and nothing sent
    EXPECT_EQ(p.session(), (Lines{"say SWR", "say 1", "say point", "say 5", "say 21"}));
    p.clear();
    p.press({kT});
    EXPECT_EQ(p.session(), (Lines{"> RX;", "say delay", "say delay", "> TQ;", "say delay", "say tune.wav",
                                  "say off.wav", "> FA00007100000;"}));
    EXPECT_EQ(p.s.tuning, 0);
}

// Q while a TUNE carrier is on ends the carrier, as T would, and quits.
TEST(KeyDispatch, QuitWhileTuningEndsTheCarrierAndQuits) {
    Panel p;
    p.s.tuning = 1;
    p.press({kQ});
    EXPECT_EQ(p.session(),
              (Lines{"say quit", "> RX;", "say delay", "say delay", "> TQ;", "say delay", "> RX;"}));
    EXPECT_EQ(p.s.running, 0);
    EXPECT_EQ(p.s.tuning, 0);
}

TEST(KeyDispatch, WithoutTheRadioOnlyQuitIsAcceptedAndItSendsNothing) {
    Panel p;
    p.s.connected = 0;
    p.press({kF1, kPlus, kOpenBracket, kS});
    EXPECT_EQ(p.session(), (Lines{"say nc", "say nc", "say nc", "say nc"}));
    p.clear();
    p.press({kQ});
    EXPECT_EQ(p.session(), (Lines{"say quit"}));
    EXPECT_EQ(p.s.running, 0);
}

// A link lost while transmitting must not leave the transmitter keyed:
// Space still ends the transmission, and Q tells the radio to receive.
TEST(KeyDispatch, WithoutTheRadioTransmitCanStillBeEnded) {
    Panel p;
    p.press({kSpace});
    EXPECT_EQ(p.sent(), (Lines{"TX;"}));
    p.s.connected = 0;
    p.clear();
    p.press({kSpace});
    EXPECT_EQ(p.session(), (Lines{"> RX;", "say tx", "say off"}));
    p.press({kSpace});  // receiving again: the guard answers as for any key
    EXPECT_EQ(p.said().back(), "nc");

    Panel q;
    q.press({kSpace});
    q.s.connected = 0;
    q.clear();
    q.press({kQ});
    EXPECT_EQ(q.session(), (Lines{"say quit", "> RX;"}));
}

TEST(KeyDispatch, QuitLeavesTheRadiosMenuAloneWhenThePanelChangedNothingAndEndsTransmit) {
    Panel p;
    p.press({kQ});
    EXPECT_EQ(p.session(), (Lines{"say quit", "> RX;"}));
    EXPECT_EQ(p.s.running, 0);
}

// The FM deviation menu holds the operator's own setting: on the KX3, the
// only model whose menu 21 answers, it is read before the panel first sets
// it, and quitting puts that value back. The K3 offers no narrow and wide.
TEST(KeyDispatch, FmDeviationIsSetOnlyOnTheKx3AndPutBackAtQuit) {
    Panel kx3(ScriptedRadio::kx3(), kModelKx3);
    kx3.radio.answers["MP;"] = "MP070;";
    kx3.showing(29500000, kModeFmNarrow);
    kx3.s.offsetCheckedBands = 3;  // the offset icon was checked earlier this run
    kx3.press({kX, kM});
    EXPECT_EQ(kx3.session(), (Lines{"say extcm", "say on", "say fm.wav", "> MD4;", "> MN021;", "> MP;",
                                    "say delay", "> MP100;", "> MN255;"}));
    EXPECT_EQ(kx3.s.modeCode, kModeFm);
    EXPECT_EQ(kx3.s.inputMode, InputMode::Idle);
    kx3.clear();
    kx3.press({kX, kM});
    EXPECT_EQ(kx3.sent(), (Lines{"MD4;", "MN021;", "MP050;", "MN255;"}));
    kx3.clear();
    kx3.press({kQ});
    EXPECT_EQ(kx3.session(), (Lines{"say quit", "> MN021;", "> MP070;", "> MN255;", "> RX;"}));

    Panel k3;
    k3.showing(29500000, kModeFmNarrow);
    k3.press({kX, kM});
    EXPECT_EQ(k3.session(), (Lines{"say extcm", "say on", "say invalid"}));
    EXPECT_EQ(k3.s.modeCode, kModeFmNarrow);
    EXPECT_EQ(k3.s.inputMode, InputMode::Idle);
    k3.clear();
    k3.press({kQ});
    EXPECT_EQ(k3.sent(), (Lines{"RX;"}));
}

// Every way out leaves the radio as the panel found it: keyer mode's 0 W
// restored before anything else, a menu entry selected between its two
// Enters left, the FM deviation menu given back the operator's own value.
TEST(KeyDispatch, EveryWayOutLeavesTheRadioAsFound) {
    const auto close = [](Panel& p) { handleMainWindowMessage(p.s, kWmClose, 0); };
    const auto quit = [](Panel& p) { p.press({kQ}); };
    const struct {
        const char* name;
        std::vector<int> before;
        std::function<void(Panel&)> out;
        Lines sent;
    } rows[] = {
        {"Q in keyer mode", {kK}, quit, {"PC010;", "MD2;", "RX;"}},
        {"window closed in keyer mode", {kK}, close, {"PC010;", "MD2;"}},
        {"F9 in keyer mode", {kK}, [](Panel& p) { p.press({kF9}); }, {"PC010;", "MD2;", "ML;", "ML;;"}},
        {"window closed between a menu entry's Enters", {kN, '0', '2', '1', kEnter}, close, {"MN255;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.showing(14200000, kModeUsb);
        p.radio.silent = true;
        for (const int key : r.before) {
            p.press({key});
        }
        p.clear();
        r.out(p);
        EXPECT_EQ(p.sent(), r.sent);
    }
}

// A KX3 whose FM deviation the panel changed gets the operator's own value
// back when the window is closed too, not only at Q.
TEST(KeyDispatch, FmDeviationIsPutBackWhenTheWindowCloses) {
    Panel kx3(ScriptedRadio::kx3(), kModelKx3);
    kx3.radio.answers["MP;"] = "MP070;";
    kx3.showing(29500000, kModeFmNarrow);
    kx3.s.offsetCheckedBands = 3;
    kx3.press({kX, kM});
    kx3.clear();
    handleMainWindowMessage(kx3.s, kWmClose, 0);
    EXPECT_EQ(kx3.sent(), (Lines{"MN021;", "MP070;", "MN255;"}));
}

TEST(KeyDispatch, TheWindowsCloseRequestEndsTheLoopSilently) {
    Panel p;
    EXPECT_EQ(handleMainWindowMessage(p.s, kWmClose, 0), 0);
    EXPECT_EQ(p.s.running, 0);
    EXPECT_TRUE(p.session().empty());
}

TEST(KeyDispatch, AKeyOtherThanLevelOrArrowsEndsNbLevelAndThenActs) {
    Panel p;
    p.s.nbLevelEnabled = 2;
    p.s.nbLevel = 5;
    p.press({kL, kUp});
    EXPECT_EQ(p.session(), (Lines{"say nb", "say lev", "> NL0600;"}));
    EXPECT_EQ(p.s.inputMode, InputMode::NbLevel);
    p.clear();
    p.press({kP});
    EXPECT_EQ(p.session(), (Lines{"say Power", "say 1", "say 0", "say watts"}));
    EXPECT_EQ(p.s.inputMode, InputMode::Power);
}

TEST(KeyDispatch, FInKeyerModeFirstRestoresModeAndPowerThenSpeaksTheFrequency) {
    Panel p;
    p.showing(14200000, kModeUsb);
    p.press({kK});
    EXPECT_EQ(p.session(),
              (Lines{"> MD3;", "> PC000;", "say Keyer", "> KS;", "say delay", "say 2", "say 5", "say wpm"}));
    p.clear();
    p.press({kF});
    EXPECT_EQ(p.session(), (Lines{"> PC010;", "> MD2;", "say keyer", "say off", "say 1", "say 4", "say point",
                                  "say 2", "say mhz", "say usb.wav"}));
    EXPECT_EQ(p.s.inputMode, InputMode::Idle);
    EXPECT_EQ(p.s.powerLevel, 10);
}

TEST(KeyDispatch, UDoesNothingUnlessItFollowsAChannelRecallOrStandsInBand) {
    struct Row {
        const char* name;
        std::vector<int> before;
    } rows[] = {
        {"after C", {kC}},
        {"after G", {kG}},
        {"after F", {kF}},
        {"after a frequency step", {kPlus}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Panel p;
        p.s.channelRecords[3] = "0206FA00014200000FA000142000000";
        for (int key : r.before) {
            p.press({key});
        }
        p.clear();
        p.press({kU});
        EXPECT_TRUE(p.session().empty());
    }
    Panel p;
    p.press({kB});
    p.clear();
    p.press({kU});
    EXPECT_EQ(p.session(),
              (Lines{"say band", "> FA00009600000;", "> MD5;", "say preamp", "say off", "> PA0;", "say un"}));
    EXPECT_EQ(p.s.bandIndex, kGeneralBand);
}

TEST(KeyDispatch, ChannelKeysResendTheFrequencyOnlyWhereTheStepSectionActs) {
    Panel p;
    p.press({kC});
    EXPECT_EQ(p.session(), (Lines{"say sch", "> FA00007100000;"}));
    p.clear();
    p.press({kG});
    EXPECT_EQ(p.session(), (Lines{"say gch", "> FA00007100000;"}));
    p.clear();
    p.s.inputMode = InputMode::Power;
    p.press({kC});
    EXPECT_EQ(p.session(), (Lines{"say sch"}));
}

TEST(KeyDispatch, HelpPlaysInTheBackgroundAndResendsOnlyInIdle) {
    Panel p;
    p.press({kH});
    EXPECT_EQ(p.session(), (Lines{"say& help.wav", "> FA00007100000;"}));
    p.clear();
    p.s.inputMode = InputMode::Power;
    p.press({kH});
    EXPECT_EQ(p.session(), (Lines{"say& help.wav"}));
}

TEST(KeyDispatch, UpInBandChangesBandAndResendsTheNewBandsFrequency) {
    Panel p;
    p.showing(50150000, kModeUsb);
    p.press({kB});
    EXPECT_EQ(p.session(), (Lines{"say band", "say 6", "say metres"}));
    p.clear();
    p.press({kUp});
    EXPECT_EQ(p.session(), (Lines{"> FA00001900000;", "> MD1;", "say preamp", "say off", "> PA0;", "say 160",
                                  "say metres", "> FA00001900000;"}));
    EXPECT_EQ(p.s.bandIndex, 1);
    EXPECT_EQ(p.s.inputMode, InputMode::Idle);
    p.clear();
    p.press({kUp});  // back in Idle: a frequency step
    EXPECT_EQ(p.session(), (Lines{"> FA00001901000;"}));
}

TEST(KeyDispatch, ExtendedMOutsideFmOnlySpeaksTheMode) {
    Panel usb;
    usb.showing(14200000, kModeUsb);
    usb.press({kX, kM});
    EXPECT_EQ(usb.session(), (Lines{"say extcm", "say on", "say usb.wav", "> MD2;"}));
    EXPECT_EQ(usb.s.modeCode, kModeUsb);
    EXPECT_EQ(usb.s.inputMode, InputMode::Idle);

    Panel band;
    band.press({kX, kB});
    EXPECT_EQ(band.s.inputMode, InputMode::Band);
}

TEST(KeyDispatch, AnUnassignedKeyResendsInIdleAndFilterWidthOnly) {
    const struct {
        InputMode mode;
        bool resends;
    } rows[] = {
        {InputMode::Idle, true},        {InputMode::FilterWidth, true}, {InputMode::Power, false},
        {InputMode::RfGain, false},     {InputMode::AfGain, false},     {InputMode::Band, false},
        {InputMode::MenuNumber, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.mode));
        Panel p;
        p.s.inputMode = r.mode;
        p.press({'J'});
        EXPECT_EQ(p.session(), r.resends ? Lines{"> FA00007100000;"} : Lines{});
    }
}

}  // namespace
}  // namespace vorlin
