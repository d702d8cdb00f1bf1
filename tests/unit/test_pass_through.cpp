// Other station software on the pass-through port: its commands reach the
// radio one at a time, the radio's answers go back unchanged, and mode and
// frequency changes show on the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "fake/scripted_radio.h"
#include "link/debug_log.h"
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
    PanelState s{fake};
    ScriptedRadio radio = ScriptedRadio::k3();

    void SetUp() override {
        fake.port(kRadio);
        fake.port(kClient);
        s.radioPort = kRadio;
        s.relayPort = kClient;
        s.baudRate = 38400;
        fake.comOpen(kRadio, 38400);
        openPassThrough(s);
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
    Lines toRadio() const { return fake.written(kRadio); }
    Lines toClient() const { return fake.written(kClient); }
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
    EXPECT_TRUE(fake.said().empty());
}

TEST_F(PassThrough, CommandInTwoPiecesIsSentWhenComplete) {
    clientSends("F");
    relayPassThrough(s);
    EXPECT_TRUE(toRadio().empty());
    clientSends("A;");
    relayPassThrough(s);
    EXPECT_EQ(fake.session(kRadio), (Lines{"> FA;", "say delay"}));
    EXPECT_EQ(toClient(), (Lines{"FA00007100000;"}));
    EXPECT_EQ(frequencyDrawn(), (Lines{"    7.100000"}));
    EXPECT_EQ(s.frequencyHz, 7100000);
    EXPECT_TRUE(s.relayBuffer.empty());
}

// A client that writes a setting and a verifying query in one go gets both
// through, one per pass.
TEST_F(PassThrough, CommandsWrittenTogetherAreAllForwardedOnePerPass) {
    clientSends("FA00014074000;ID;");
    relayPassThrough(s);
    EXPECT_EQ(toRadio(), (Lines{"FA00014074000;"}));
    EXPECT_TRUE(toClient().empty());
    relayPassThrough(s);
    EXPECT_EQ(toRadio(), (Lines{"FA00014074000;", "ID;"}));
    EXPECT_EQ(toClient(), (Lines{"ID017;"}));

    clientSends("FA;MD;");
    relayPassThrough(s);
    relayPassThrough(s);
    relayPassThrough(s);  // nothing left
    EXPECT_EQ(toRadio(), (Lines{"FA00014074000;", "ID;", "FA;", "MD;"}));
    EXPECT_EQ(toClient(), (Lines{"ID017;", "FA00007100000;", "MD2;"}));
}

// Bytes that are not printable text never reach the radio: line ends a
// program puts after its commands, and control or 8-bit bytes inside one.
TEST_F(PassThrough, OnlyPrintableTextOfACommandReachesTheRadio) {
    struct Row {
        const char* name;
        std::string client;
        Lines toRadio;
        Lines toClient;
    } rows[] = {
        {"line ends after each command", "FA;\r\nMD;\r\n", {"FA;", "MD;"}, {"FA00007100000;", "MD2;"}},
        {"control bytes before a query", "\x02\x04\x05ID;", {"ID;"}, {"ID017;"}},
        {"8-bit bytes inside a setting", "FA0001\3774074\200000;", {"FA00014074000;"}, {}},
        {"a mode setting after a line end is still followed", "\nMD1;", {"MD1;"}, {}},
        {"nothing printable", "\x7f\x1b;", {";"}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fake.port(kRadio).writes.clear();
        fake.port(kClient).writes.clear();
        s.relayBuffer.clear();
        clientSends(r.client);
        for (std::size_t i = 0; i < r.toRadio.size(); ++i) {
            relayPassThrough(s);
        }
        EXPECT_EQ(toRadio(), r.toRadio);
        EXPECT_EQ(toClient(), r.toClient);
    }
    EXPECT_EQ(s.modeCode, kModeLsb);
}

TEST_F(PassThrough, ModeSettingIsFollowedWithoutASecondCommand) {
    struct Row {
        const char* command;
        int modeBefore;
        int modeAfter;
        Lines drawn;
        Lines toRadio;
    } rows[] = {
        {"MD1;", kModeUsb, kModeLsb, {"50,45 LSB "}, {"MD1;"}},
        {"MD2;", kModeLsb, kModeUsb, {"50,45 USB "}, {"MD2;"}},
        {"MD3;", kModeUsb, kModeCw, {"50,45 CW   "}, {"MD3;"}},
        {"MD7;", kModeUsb, kModeCw, {"50,45 CW   "}, {"MD7;"}},
        {"MD5;", kModeUsb, kModeAm, {"50,45 AM   "}, {"MD5;"}},
        {"MD4;", kModeUsb, kModeFm, {"50,45 FM   "}, {"MD4;"}},
        {"MD4;", kModeFmNarrow, kModeFmNarrow, {"50,45 FMN  "}, {"MD4;"}},
        {"MD6;", kModeUsb, kModeUsb, {}, {"MD6;"}},
        {"MD9;", kModeCw, kModeCw, {}, {"MD9;"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.command) + " from " + std::to_string(r.modeBefore));
        fake.clearJournal();
        fake.port(kRadio).writes.clear();
        s.modeCode = r.modeBefore;
        clientSends(r.command);
        relayPassThrough(s);
        EXPECT_EQ(s.modeCode, r.modeAfter);
        EXPECT_EQ(fake.drawn(), r.drawn);
        EXPECT_EQ(toRadio(), r.toRadio);
        EXPECT_TRUE(toClient().empty());
        EXPECT_TRUE(fake.said().empty());  // no answer is waited for
        EXPECT_EQ(s.suppressModeSend, 0);
    }
}

// The K3's sub receiver has a mode of its own ("MD$"): its query is
// answered like any other, its setting is forwarded and not shown.
TEST_F(PassThrough, SubReceiverModeIsNotTakenForTheMainMode) {
    radio.answers["MD$;"] = "MD$3;";
    clientSends("MD$;");
    relayPassThrough(s);
    EXPECT_EQ(toClient(), (Lines{"MD$3;"}));
    clientSends("MD$1;");
    relayPassThrough(s);
    EXPECT_EQ(toRadio(), (Lines{"MD$;", "MD$1;"}));
    EXPECT_EQ(toClient(), (Lines{"MD$3;"}));
    EXPECT_EQ(s.modeCode, kModeUsb);
    EXPECT_TRUE(fake.drawn().empty());
}

TEST_F(PassThrough, ModeSettingStoresTheBandBeingLeft) {
    s.lastFrequencyReply = "FA00014074000";
    s.frequencyHz = 14074000;
    clientSends("MD3;");
    relayPassThrough(s);
    EXPECT_EQ(s.bandRecords[6], "02A00014074000B000142000000");
}

TEST_F(PassThrough, SplitOnTheVfoAQueryIsAnsweredFromVfoBAndNotShown) {
    s.splitState = 2;
    radio.answers["FB;"] = "FB00014080000;";
    clientSends("FA;");
    relayPassThrough(s);
    EXPECT_EQ(toRadio(), (Lines{"FB;"}));
    EXPECT_EQ(toClient(), (Lines{"FB00014080000;"}));
    EXPECT_TRUE(fake.drawn().empty());
}

TEST_F(PassThrough, AnswersThatAreNotForwarded) {
    struct Row {
        const char* name;
        const char* answer;
    } rows[] = {
        {"no answer", ""},
        {"just a semicolon", ";"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        radio.answers["XX;"] = r.answer;
        clientSends("XX;");
        relayPassThrough(s);
        EXPECT_TRUE(toClient().empty());
        EXPECT_TRUE(s.relayBuffer.empty());
    }
}

// The VFO A answer is cut out wherever it stands among the answers read.
TEST_F(PassThrough, VfoAAnswerAfterAnotherAnswerIsShown) {
    struct Row {
        const char* name;
        std::string answer;
        Lines shown;
    } rows[] = {
        {"error first", "?;FA00014074000;", {"   14.074000"}},
        {"mode first", "MD2;FA00021200000;", {"   21.200000"}},
        {"frequency first", "FA00018100000;MD2;", {"   18.100000"}},
        {"cut short", "FA0001810", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fake.clearJournal();
        fake.port(kClient).writes.clear();
        radio.answers["FA;"] = r.answer;
        clientSends("FA;");
        relayPassThrough(s);
        EXPECT_EQ(toClient(), (Lines{r.answer}));
        EXPECT_EQ(frequencyDrawn(), r.shown);
    }
}

// A client writing 255 characters without a ";" cannot block the port.
TEST_F(PassThrough, FullBufferWithoutSemicolonIsDiscarded) {
    clientSends(std::string(255, 'x'));
    relayPassThrough(s);
    EXPECT_TRUE(toRadio().empty());
    EXPECT_TRUE(s.relayBuffer.empty());
    clientSends("ID;");
    relayPassThrough(s);
    EXPECT_EQ(toRadio(), (Lines{"ID;"}));
    EXPECT_EQ(toClient(), (Lines{"ID017;"}));
}

TEST_F(PassThrough, NoByteIsDroppedWhenTheBufferFillsUp) {
    // 100 commands in one write: more than the buffer holds at once.
    std::string burst;
    for (int i = 0; i < 100; ++i) {
        burst += "ID;";
    }
    burst += "FA;";
    clientSends(burst);
    for (int i = 0; i < 110; ++i) {
        relayPassThrough(s);
    }
    const Lines sent = toRadio();
    ASSERT_EQ(sent.size(), 101u);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "ID;"), 100);
    EXPECT_EQ(sent.back(), "FA;");
}

TEST_F(PassThrough, TrafficIsLogged) {
    s.debugEnabled = 1;
    openDebugLog(s);
    clientSends("ID;");
    relayPassThrough(s);
    const Lines log = fake.fileLines("debug.dat");
    EXPECT_EQ(Lines(log.begin() + 1, log.end()),
              (Lines{"***VRX1=ID;", "TX=ID;", "RX=ID017;", "***VTX1=ID017;"}));
}

// The poll gives the pass-through its turn on every tick except one whose
// poll found no answer.
TEST_F(PassThrough, PollTickRunsOnePassUnlessItsPollWentUnanswered) {
    radio.silent = true;
    pollTick(s);  // sends "FA"
    clientSends("ID;");
    pollTick(s);  // no answer to the poll: no pass
    EXPECT_EQ(toRadio(), (Lines{"FA;"}));
    radio.silent = false;
    pollTick(s);  // a pass, then the next poll
    EXPECT_EQ(toRadio(), (Lines{"FA;", "ID;", "BG;"}));
    EXPECT_EQ(toClient(), (Lines{"ID017;"}));
}

// The poll's reply arrives after the tick that waited for it gave up: the
// next tick takes it as a poll reply (the display follows it) instead of
// handing it to the other program as the answer to its own command.
TEST_F(PassThrough, LatePollAnswerIsShownAndNotForwardedAsTheClientsAnswer) {
    s.debugEnabled = 1;
    openDebugLog(s);
    radio.silent = true;
    pollTick(s);  // sends "FA"
    pollTick(s);  // nothing yet: counted as missed
    EXPECT_EQ(s.missedReplies, 1);
    fake.radioSends(kRadio, "FA00014074000;");  // the late answer
    radio.silent = false;
    clientSends("ID;");
    pollTick(s);
    EXPECT_EQ(toClient(), (Lines{"ID017;"}));
    EXPECT_EQ(frequencyDrawn(), (Lines{"   14.074000"}));
    EXPECT_EQ(s.missedReplies, 0);
    const Lines log = fake.fileLines("debug.dat");
    EXPECT_EQ(Lines(log.begin() + 1, log.end()), (Lines{"TX=FA;", "RX=FA00014074000;", "***VRX1=ID;",
                                                        "TX=ID;", "RX=ID017;", "***VTX1=ID017;", "TX=BG;"}));
}

// Bytes that reach the radio port between the poll's read and the
// pass-through's command are taken off the line before the command goes out.
TEST_F(PassThrough, StrayBytesAreNotForwardedAsTheAnswer) {
    fake.radioSends(kRadio, "BG05;");
    clientSends("ID;");
    relayPassThrough(s);
    EXPECT_EQ(toClient(), (Lines{"ID017;"}));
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
    PanelState s{spoken};
    s.radioPort = kRadio;
    s.baudRate = 38400;
    s.connected = 1;
    fake.comOpen(kRadio, 38400);
    ScriptedRadio radio = ScriptedRadio::k3();
    radio.answers["ID;"] = "ID017;";
    radio.attach(fake, kRadio);

    openPassThrough(s);
    fake.radioSends(kClient, "ID;");
    relayPassThrough(s);
    EXPECT_EQ(fake.written(kRadio), (Lines{"ID;"}));
    EXPECT_EQ(fake.written(kClient), (Lines{"ID017;"}));
}

}  // namespace
}  // namespace vorlin
