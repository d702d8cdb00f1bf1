// Other station software on the pass-through port: its commands reach the
// radio as they come, the radio's answers go back to whoever asked, the two
// sides take turns on the line, and mode and frequency changes show on the
// panel. The link is served here by calling serve(), as its thread does
// whenever a port has bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/steps.h"
#include "fake/fake_platform.h"
#include "fake/scripted_radio.h"
#include "link/cat.h"
#include "link/debug_log.h"
#include "link/shared_line.h"
#include "panel/pass_through.h"
#include "panel/status_poll.h"
#include "platform/spoken_platform.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using testing::ScriptedRadio;
using Lines = std::vector<std::string>;

constexpr int kRadio = 1;
constexpr int kClient = 2;

struct PassThrough : ::testing::Test {
    FakePlatform fake;
    std::int64_t clockMs = 1000;
    SharedLine line{fake, [this] { return clockMs; }};
    PanelState s{line};
    ScriptedRadio radio = ScriptedRadio::k3();

    void SetUp() override {
        fake.port(kRadio);
        fake.port(kClient);
        s.radioPort = kRadio;
        s.relayPort = kClient;
        s.baudRate = 38400;
        fake.comOpen(kRadio, 38400);
        openPassThrough(s);
        startSharing(s, line);
        radio.answers["ID;"] = "ID017;";
        radio.answers["MD;"] = "MD2;";
        radio.attach(fake, kRadio);
        s.radioModel = kModelK3;
        s.connected = 1;
        s.modeCode = kModeUsb;
        s.bandIndex = 6;
        s.bandRecords[6] = "02A00014200000B000142000001";
        s.lastFrequencyReply = "FA00014200000";
        s.frequencyHz = 14200000;
    }
    void clientSends(const std::string& bytes) { fake.radioSends(kClient, bytes); }
    // The link's work until nothing more can move (its thread does this at
    // each port's bytes), then what the panel follows on its next tick.
    void pass() {
        for (int i = 0; i < 3; ++i) {
            line.serve();
        }
        followOtherProgram(s, line);
    }
    Lines toRadio() const { return fake.written(kRadio); }
    Lines toClient() const { return fake.written(kClient); }
    // All the client received, as one text (answers that came together are
    // written together).
    std::string clientGot() const {
        std::string all;
        for (const auto& w : fake.written(kClient)) {
            all += w;
        }
        return all;
    }
    Lines frequencyDrawn() const {
        Lines r;
        for (const auto& d : fake.drawn()) {
            if (d.rfind("285,150 ", 0) == 0) {
                r.push_back(d.substr(8, 12));
            }
        }
        return r;
    }
};

TEST_F(PassThrough, PortIsOpenedWithTwoStopBitsAndReadsThatReturnAtOnce) {
    const auto& port = fake.port(kClient);
    EXPECT_TRUE(port.open);
    EXPECT_TRUE(port.readsAtOnce);
    EXPECT_EQ(port.stopBits, 2);
    EXPECT_EQ(port.baudRate, 38400);
    EXPECT_TRUE(line.sharing());
    EXPECT_TRUE(fake.said().empty());
}

TEST_F(PassThrough, CommandInTwoPiecesIsSentWhenCompleteAndAnsweredWithoutWaiting) {
    clientSends("F");
    pass();
    EXPECT_TRUE(toRadio().empty());
    clientSends("A;");
    pass();
    // The panel plays no pause for another program's command.
    EXPECT_EQ(fake.session(kRadio), (Lines{"> FA;"}));
    EXPECT_EQ(toClient(), (Lines{"FA00007100000;"}));
    EXPECT_EQ(frequencyDrawn(), (Lines{"    7.100000"}));
    EXPECT_EQ(s.frequencyHz, 7100000);
}

// A client that writes a setting and a verifying query in one go gets both
// through in one turn, a write each.
TEST_F(PassThrough, CommandsWrittenTogetherGoInOneTurn) {
    clientSends("FA00014074000;ID;");
    line.serve();
    EXPECT_EQ(toRadio(), (Lines{"FA00014074000;", "ID;"}));
    pass();
    EXPECT_EQ(toClient(), (Lines{"ID017;"}));

    clientSends("FA;MD;");
    pass();
    EXPECT_EQ(clientGot(), "ID017;FA00007100000;MD2;");
}

// Bytes that are not printable text never reach the radio: line ends a
// program puts after its commands, and control or 8-bit bytes inside one.
TEST_F(PassThrough, OnlyPrintableTextOfACommandReachesTheRadio) {
    struct Row {
        const char* name;
        std::string client;
        Lines toRadio;
        std::string toClient;
    } rows[] = {
        {"line ends after each command", "FA;\r\nMD;\r\n", {"FA;", "MD;"}, "FA00007100000;MD2;"},
        {"control bytes before a query", "\x02\x04\x05ID;", {"ID;"}, "ID017;"},
        {"8-bit bytes inside a setting", "FA0001\3774074\200000;", {"FA00014074000;"}, ""},
        {"a mode setting after a line end is still followed", "\nMD1;", {"MD1;"}, ""},
        {"nothing printable: nothing sent", "\x7f\x1b;", {}, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fake.port(kRadio).writes.clear();
        fake.port(kClient).writes.clear();
        clientSends(r.client);
        pass();
        EXPECT_EQ(toRadio(), r.toRadio);
        EXPECT_EQ(clientGot(), r.toClient);
    }
    EXPECT_EQ(s.modeCode, kModeLsb);
}

TEST_F(PassThrough, ModeSettingIsFollowedWithoutASecondCommand) {
    struct Row {
        const char* command;
        int modeBefore;
        int modeAfter;
        Lines drawn;
    } rows[] = {
        {"MD1;", kModeUsb, kModeLsb, {"50,45 LSB "}},
        {"MD2;", kModeLsb, kModeUsb, {"50,45 USB "}},
        {"MD3;", kModeUsb, kModeCw, {"50,45 CW   "}},
        {"MD7;", kModeUsb, kModeCw, {"50,45 CW   "}},
        {"MD5;", kModeUsb, kModeAm, {"50,45 AM   "}},
        {"MD4;", kModeUsb, kModeFm, {"50,45 FM   "}},
        {"MD4;", kModeFmNarrow, kModeFmNarrow, {"50,45 FMN  "}},
        {"MD6;", kModeUsb, kModeUsb, {}},
        {"MD9;", kModeCw, kModeCw, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.command) + " from " + std::to_string(r.modeBefore));
        fake.clearJournal();
        fake.port(kRadio).writes.clear();
        s.modeCode = r.modeBefore;
        clientSends(r.command);
        pass();
        EXPECT_EQ(s.modeCode, r.modeAfter);
        EXPECT_EQ(fake.drawn(), r.drawn);
        EXPECT_EQ(toRadio(), (Lines{r.command}));
        EXPECT_TRUE(toClient().empty());
        EXPECT_TRUE(fake.said().empty());
        EXPECT_EQ(s.suppressModeSend, 0);
    }
}

// The K3's sub receiver has a mode of its own ("MD$"): its query is
// answered like any other, its setting is forwarded and not shown.
TEST_F(PassThrough, SubReceiverModeIsNotTakenForTheMainMode) {
    radio.answers["MD$;"] = "MD$3;";
    clientSends("MD$;");
    pass();
    EXPECT_EQ(toClient(), (Lines{"MD$3;"}));
    clientSends("MD$1;");
    pass();
    EXPECT_EQ(toRadio(), (Lines{"MD$;", "MD$1;"}));
    EXPECT_EQ(toClient(), (Lines{"MD$3;"}));
    EXPECT_EQ(s.modeCode, kModeUsb);
    EXPECT_TRUE(fake.drawn().empty());
}

// Another program's FM on a KX3 is shown and nothing more: the panel
// writes neither the FM deviation menu nor the repeater offset for it.
TEST_F(PassThrough, AnotherProgramsFmWritesNothingOfThePanels) {
    s.radioModel = kModelKx3;
    s.bandIndex = 10;
    s.modeCode = kModeFmNarrow;
    clientSends("MD4;");
    pass();
    EXPECT_EQ(toRadio(), (Lines{"MD4;"}));
    EXPECT_TRUE(s.fmDeviationBefore.empty());
}

TEST_F(PassThrough, ModeSettingStoresTheBandBeingLeft) {
    s.lastFrequencyReply = "FA00014074000";
    s.frequencyHz = 14074000;
    clientSends("MD3;");
    pass();
    EXPECT_EQ(s.bandRecords[6], "02A00014074000B000142000000");
}

// The other program's VFO A stays VFO A while split is on: its query reads
// VFO A (not shown: the panel shows VFO B then) and its setting moves the
// receive VFO, not the transmit one. The panel's own frequency commands
// still go to VFO B.
TEST_F(PassThrough, WithSplitOnTheOtherProgramsVfoAIsVfoA) {
    s.splitState = 2;
    clientSends("FA;FA00014075000;");
    pass();
    EXPECT_EQ(toRadio(), (Lines{"FA;", "FA00014075000;"}));
    EXPECT_EQ(toClient(), (Lines{"FA00007100000;"}));
    EXPECT_TRUE(frequencyDrawn().empty());

    sendCommand(s, "FA00014080000");
    EXPECT_EQ(toRadio().back(), "FB00014080000;");
}

TEST_F(PassThrough, AnEmptyAnswerIsNotForwarded) {
    radio.answers["XX;"] = ";";
    clientSends("XX;");
    pass();
    EXPECT_TRUE(toClient().empty());
}

// Each answer of a read goes on its own; a VFO A answer among them is shown.
TEST_F(PassThrough, VfoAAnswerAmongOtherAnswersIsShown) {
    struct Row {
        const char* name;
        std::string answer;
        Lines shown;
    } rows[] = {
        {"refusal first", "?;FA00014074000;", {"   14.074000"}},
        {"mode first", "MD2;FA00021200000;", {"   21.200000"}},
        {"frequency first", "FA00018100000;MD2;", {"   18.100000"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fake.clearJournal();
        fake.port(kClient).writes.clear();
        radio.answers["FA;"] = r.answer;
        clientSends("FA;");
        pass();
        EXPECT_EQ(clientGot(), r.answer);
        EXPECT_EQ(frequencyDrawn(), r.shown);
        clockMs += 2000;  // what is left of one row is past its time in the next
    }
}

// An answer cut off on the line is not forwarded as the client's answer.
TEST_F(PassThrough, AnAnswerCutOffReachesNobodyButThePanel) {
    radio.answers["FA;"] = "FA0001810";
    clientSends("FA;");
    pass();
    clockMs += 300;
    fake.radioSends(kRadio, "BG05;");
    pass();
    EXPECT_TRUE(toClient().empty());
    EXPECT_TRUE(frequencyDrawn().empty());
}

// A client writing 255 characters without a ";" cannot block the port.
TEST_F(PassThrough, LongInputWithoutSemicolonIsDiscarded) {
    clientSends(std::string(300, 'x'));
    pass();
    EXPECT_TRUE(toRadio().empty());
    clientSends("ID;");
    pass();
    EXPECT_EQ(toRadio(), (Lines{"ID;"}));
    EXPECT_EQ(toClient(), (Lines{"ID017;"}));
}

TEST_F(PassThrough, NoCommandIsDroppedFromALongBurst) {
    std::string burst;
    for (int i = 0; i < 100; ++i) {
        burst += "ID;";
    }
    burst += "FA;";
    clientSends(burst);
    pass();
    const Lines sent = toRadio();
    ASSERT_EQ(sent.size(), 101u);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "ID;"), 100);
    EXPECT_EQ(sent.back(), "FA;");
    std::string answers;
    for (int i = 0; i < 100; ++i) {
        answers += "ID017;";
    }
    EXPECT_EQ(clientGot(), answers + "FA00007100000;");
}

TEST_F(PassThrough, TrafficIsLogged) {
    s.debugEnabled = 1;
    openDebugLog(s);
    clientSends("ID;");
    pass();
    const Lines log = fake.fileLines("debug.dat");
    EXPECT_EQ(Lines(log.begin() + 1, log.end()), (Lines{"***VRX1=ID;", "TX=ID;", "***VTX1=ID017;"}));
}

// The panel's poll is out: the client's command waits for its answer, then
// goes at once; the panel reads its own answer, the client its own.
TEST_F(PassThrough, TheClientWaitsForThePanelsAnswerAndEachGetsItsOwn) {
    radio.silent = true;
    pollTick(s);  // "FA;"
    clientSends("FA;");
    pass();
    EXPECT_EQ(toRadio(), (Lines{"FA;"}));  // the client's waits
    fake.radioSends(kRadio, "FA00014074000;");
    radio.silent = false;
    radio.answers["FA;"] = "FA00014999000;";  // the client's answer, told apart
    pass();
    EXPECT_EQ(toRadio(), (Lines{"FA;", "FA;"}));
    EXPECT_EQ(toClient(), (Lines{"FA00014999000;"}));
    pollTick(s);  // the panel reads its own answer and polls on
    EXPECT_EQ(s.frequencyHz, 14074000);
    EXPECT_EQ(toRadio().back(), "BG;");
}

// The client's query is out: the panel's commands wait behind it in order
// and go when its answer came, and the panel never reads that answer.
TEST_F(PassThrough, ThePanelsCommandsWaitForTheClientsAnswer) {
    radio.silent = true;
    clientSends("IF;");
    pass();
    sendCommand(s, "PA1");
    sendCommand(s, "BG");
    EXPECT_EQ(toRadio(), (Lines{"IF;"}));
    fake.radioSends(kRadio, "IF00014074000     +000000 0002000001 ;");
    radio.silent = false;
    pass();
    EXPECT_EQ(toRadio(), (Lines{"IF;", "PA1;", "BG;"}));
    EXPECT_EQ(toClient(), (Lines{"IF00014074000     +000000 0002000001 ;"}));
    readReply(s);
    EXPECT_EQ(s.replyText, "BG05;");
}

// A radio that never answers the client holds the panel up for no longer
// than its answer time.
TEST_F(PassThrough, AnUnansweredClientQueryEndsItsTurnAfterTheAnswerTime) {
    radio.silent = true;
    clientSends("IF;");
    pass();
    sendCommand(s, "BG");
    clockMs += 150;
    pass();
    EXPECT_EQ(toRadio(), (Lines{"IF;"}));
    clockMs += 100;
    pass();
    EXPECT_EQ(toRadio(), (Lines{"IF;", "BG;"}));
    // Its answer, late, still goes to the client and not to the panel.
    fake.radioSends(kRadio, "IF00014074000     +000000 0002000001 ;");
    readReply(s);
    EXPECT_TRUE(s.replyText.empty());
    pass();
    EXPECT_EQ(clientGot(), "IF00014074000     +000000 0002000001 ;");
}

// Frames the radio sends unasked go to the panel, and to the client too
// once the client has switched auto-info on itself.
TEST_F(PassThrough, UnaskedFramesReachTheClientOnlyWhenItAskedForThem) {
    fake.radioSends(kRadio, "FA00014074000;");
    pass();
    readReply(s);
    EXPECT_EQ(s.replyText, "FA00014074000;");
    EXPECT_TRUE(toClient().empty());

    clientSends("AI1;");
    pass();
    clockMs += 1000;
    fake.radioSends(kRadio, "FA00014075000;");
    pass();
    EXPECT_EQ(toClient(), (Lines{"FA00014075000;"}));
    readReply(s);
    EXPECT_EQ(s.replyText, "FA00014075000;");
}

// A program that sets the radio's meta-modes ("K22;" when Hamlib opens the
// radio) keeps them: the panel reads the power in the form the radio then
// answers, and after its own display reads it puts the program's level back
// instead of switching the meta-mode off.
TEST_F(PassThrough, TheOtherProgramsMetaModesStayItsOwn) {
    clientSends("K22;K31;");
    pass();
    EXPECT_EQ(s.otherK2Level, 2);
    EXPECT_EQ(s.otherK3Level, 1);

    struct Row {
        const char* answer;
        int watts;
    } rows[] = {
        {"PC005;", 5},     // the plain form
        {"PC0051;", 5},    // watts, 100 W stage in line
        {"PC0550;", 6},    // tenths of a watt: 5.5 W
        {"PC1001;", 100},  // watts through the amplifier
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.answer);
        radio.answers["PC;"] = r.answer;
        s.powerLevel = 50;
        sendPower(s);
        EXPECT_EQ(s.powerLevel, r.watts);
    }

    fake.port(kRadio).writes.clear();
    sendExtendedModeOff(s, "K30");
    sendExtendedModeOff(s, "K20");
    EXPECT_EQ(toRadio(), (Lines{"K31;", "K22;"}));
}

TEST_F(PassThrough, WithoutAnotherProgramsMetaModesThePanelSwitchesItsOwnOff) {
    sendExtendedModeOff(s, "K30");
    sendExtendedModeOff(s, "K20");
    EXPECT_EQ(toRadio(), (Lines{"K30;", "K20;"}));
}

// The pair the platform makes for --cat-link, on port 2; line 7 of the
// configuration names no port.
struct FakeWithCatLink : FakePlatform {
    int catLinkPort() override { return kClient; }
};

// The operator speaks through speech-dispatcher (or reads braille) and a CAT
// program works the radio through --cat-link: the platform around the
// backend still gives the pair to the pass-through.
TEST(PassThroughWithOwnSpeech, TheCatLinkPairCarriesTheCatProgramsCommands) {
    FakeWithCatLink fake;
    fake.port(kRadio);
    fake.port(kClient);
    SpokenPlatformSettings settings;
    settings.pause = [](int) {};
    settings.warn = [](const std::string&) {};
    SpokenPlatform spoken(fake, nullptr, nullptr, std::move(settings));
    SharedLine line{spoken};
    PanelState s{line};
    s.radioPort = kRadio;
    s.baudRate = 38400;
    s.connected = 1;
    fake.comOpen(kRadio, 38400);
    ScriptedRadio radio = ScriptedRadio::k3();
    radio.answers["ID;"] = "ID017;";
    radio.attach(fake, kRadio);

    openPassThrough(s);
    startSharing(s, line);
    fake.radioSends(kClient, "ID;");
    line.serve();
    line.serve();
    EXPECT_EQ(fake.written(kRadio), (Lines{"ID;"}));
    EXPECT_EQ(fake.written(kClient), (Lines{"ID017;"}));
}

}  // namespace
}  // namespace vorlin
