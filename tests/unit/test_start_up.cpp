// The panel from launch to exit: configuration, identification of each
// model, the event loop and the shutdown, as the radio and the operator see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "fake/scripted_radio.h"
#include "keys/virtual_keys.h"
#include "panel/identification.h"
#include "panel/program.h"
#include "panel/window_messages.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using testing::ScriptedRadio;
using Lines = std::vector<std::string>;

constexpr int kRadio = 1;
constexpr int kRelay = 2;

struct Config {
    int power = 5;
    int relay = 0;
    int debug = 0;
};

Lines configLines(const Config& c) {
    return {
        "com=1",    "speed=38400", "power=" + std::to_string(c.power),  "swr=0",
        "smcorr=0", "rptof=-1000", "catcom=" + std::to_string(c.relay), "debug=" + std::to_string(c.debug)};
}

Lines defaultRecords() {
    return {"01A00001900000B000019000000", "01A00003600000B000036000000", "02A00005400000B000054000000",
            "01A00007100000B000071000000", "03A00010100000B000101000000", "02A00014200000B000142000001",
            "02A00018100000B000181000001", "02A00021200000B000212000001", "02A00024890000B000248900001",
            "02A00028500000B000285000001", "02A00050150000B000501500001", "04A00009600000B000096000000"};
}

// A memory file as the program writes it, on the given band, with one band
// record replaced.
Lines memoryFile(char bandCharacter, int band = 0, const std::string& record = "") {
    Lines lines{std::string("Vorlin v3.3   3.3b ") + bandCharacter};
    Lines records = defaultRecords();
    if (band > 0) {
        records[static_cast<std::size_t>(band - 1)] = record;
    }
    lines.insert(lines.end(), records.begin(), records.end());
    for (int i = 0; i < 10; ++i) {
        lines.push_back("9");
    }
    return lines;
}

// The identification alone, as start-up runs it, against radio on the fake's
// radio port, with the configured power given.
void identifyOn(FakePlatform& f, ScriptedRadio& radio, PanelState& st, int power = 5) {
    f.port(kRadio);
    radio.attach(f, kRadio);
    st.radioPort = kRadio;
    st.baudRate = 38400;
    st.powerLevel = power;
    identifyRadio(st);
}

struct StartUp : ::testing::Test {
    FakePlatform fake;
    ScriptedRadio radio = ScriptedRadio::k3();

    int run(const Config& c = Config{}) {
        fake.setFileLines("vor-lin.cfg", configLines(c));
        fake.port(kRadio);
        radio.attach(fake, kRadio);
        return runPanel(fake);
    }
    Lines writes() const { return fake.written(kRadio); }
};

// Everything said and written from "cing" to the end of identification on a
// K3 that answers everything, with no memory file: 40 m, LSB, preamp off.
TEST_F(StartUp, K3IsIdentifiedAndSetToTheRememberedBand) {
    EXPECT_EQ(run(), 0);
    const Lines expected = {
        "say cing",   "> AI0;",    "> FA00007100000;",
        "> OM;",      "say delay", "say k3",
        "say 3",      "say point", "say 3",
        "> MD1;",     "> RA00;",   "> NB0;",
        "> PC005;",   "> FR0;",    "> K31;",
        "> MN023;",   "> MP;",     "say delay",
        "say delay",  "say delay", "say delay",
        "say delay",  "say delay", "> MN255;",
        "> DS;",      "say delay", "> K30;",
        "> SQ;",      "> NL;",     "> AG;",
        "> RG;",      "> PC;",     "say delay",
        "say preamp", "say off",   "> PA0;",
    };
    EXPECT_EQ(fake.session(kRadio), expected);
    EXPECT_TRUE(fake.port(kRadio).readsAtOnce);
    EXPECT_EQ(fake.port(kRadio).stopBits, 2);
    EXPECT_EQ(fake.port(kRadio).baudRate, 38400);
    EXPECT_EQ(fake.windowTitle, "*** Elecraft VE Vezod Orevo v3.3b***");
    EXPECT_EQ(fake.windowX, 250);
    EXPECT_EQ(fake.windowWidth, 950);

    // Banner and help in the window's own font, then the mode in the large one.
    const Lines drawn = fake.drawn(true);
    ASSERT_GE(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].rfind("300,10 System/10/400 *** Vorlin V 3.3b ***  ", 0), 0u);
    EXPECT_EQ(drawn[1],
              "190,355 System/10/400 b=Band  f=Freq  e=Entry m=Mode  s=Meter/SWR  Z=Zero frequency  "
              "w=Filter width p=Power");
    EXPECT_EQ(drawn[2],
              "155,380 System/10/400          v=VFO B/Split/Repeater  c=channel save  g=goto channel  "
              "a=af gain  r=rfgain  n=Menu Nr.");
    EXPECT_EQ(drawn[3],
              "155,405 System/10/400         F1=Preamp F2=Attenuator F3=Noise Blanker F4=Noise "
              "Reduction F5=Notch  h=help  q=quit");
    EXPECT_EQ(drawn[4], "50,45 Ariel/50/700 LSB ");
}

// The parts of the read-out that differ by model: the announcement, the
// extended-mode commands and whether the display is read.
TEST_F(StartUp, EachModelGetsItsOwnReadOut) {
    struct Row {
        const char* name;
        ScriptedRadio radio;
        Lines announced;
        Lines commands;
    };
    // The start-up of every model that reads its display (all but the KX2).
    const Lines withDisplayRead = {
        "AI0;", "FA00007100000;", "OM;", "MD1;", "RA00;", "NB0;", "PC005;", "FR0;", "K31;", "MN023;",
        "MP;",  "MN255;",         "DS;", "K30;", "SQ;",   "NL;",  "AG;",    "RG;",  "PC;",  "PA0;"};
    Row rows[] = {
        {"K3", ScriptedRadio::k3(), {"cing", "delay", "k3", "3", "point", "3"}, withDisplayRead},
        {"KX2",
         ScriptedRadio::kx2(),
         {"cing", "delay", "kx2", "3", "point", "3"},
         {"AI0;", "FA00007100000;", "OM;", "MD1;", "RA00;", "NB0;", "PC005;", "FR0;", "K31;", "MN023;", "MP;",
          "MN255;", "K30;", "SQ;", "NL;", "AG;", "RG;", "PC;", "PA0;"}},
        {"KX3", ScriptedRadio::kx3(), {"cing", "delay", "kx3", "3", "point", "3"}, withDisplayRead},
        // Auto-info left on: the radio's unasked frame before the answer is passed over.
        {"KX3 with an info frame before its answer",
         [] {
             ScriptedRadio r = ScriptedRadio::kx3();
             r.answers["OM;"] = "IF00014074000     +000000 0002000001 ;OM APF---TBXI02;";
             return r;
         }(),
         {"cing", "delay", "kx3", "3", "point", "3"},
         withDisplayRead},
        {"unknown model: no announcement, the K3's commands",
         [] {
             ScriptedRadio r = ScriptedRadio::k3();
             r.answers["OM;"] = "OM APXSDFfLVR-7;";
             return r;
         }(),
         {"cing", "delay", "3", "point", "3"},
         withDisplayRead},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform f;
        f.setFileLines("vor-lin.cfg", configLines(Config{}));
        f.port(kRadio);
        r.radio.attach(f, kRadio);
        EXPECT_EQ(runPanel(f), 0);
        const Lines said = f.said();
        ASSERT_GE(said.size(), r.announced.size());
        EXPECT_EQ(Lines(said.begin(), said.begin() + static_cast<long>(r.announced.size())), r.announced);
        EXPECT_EQ(f.written(kRadio), r.commands);
    }
}

TEST_F(StartUp, DebugLogRecordsTheWholeExchangeWhenAskedFor) {
    run(Config{5, 0, 1});
    const Lines log = fake.fileLines("debug.dat");
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "VORLIN 3.3b  16-12-2026   10:22:08");
    EXPECT_EQ(log[1], "TX=AI0;");
    EXPECT_EQ(log[2], "TX=FA00007100000;");
    EXPECT_EQ(log[3], "TX=OM;");
    EXPECT_EQ(log[4], "RX=OM A-XSDFfLVR--;");
    EXPECT_EQ(log.back(), "TX=PA0;");

    FakePlatform f;
    ScriptedRadio r = ScriptedRadio::k3();
    f.setFileLines("vor-lin.cfg", configLines(Config{}));
    f.port(kRadio);
    r.attach(f, kRadio);
    runPanel(f);
    EXPECT_EQ(f.files.count("debug.dat"), 0u);
}

TEST_F(StartUp, PowerGoesOutAsThreeDigits) {
    for (int watts : {5, 12}) {
        SCOPED_TRACE(watts);
        FakePlatform f;
        ScriptedRadio r = ScriptedRadio::k3();
        f.setFileLines("vor-lin.cfg", configLines(Config{watts}));
        f.port(kRadio);
        r.attach(f, kRadio);
        runPanel(f);
        const Lines w = f.written(kRadio);
        const std::string expected = watts == 5 ? "PC005;" : "PC012;";
        EXPECT_NE(std::find(w.begin(), w.end(), expected), w.end());
    }
}

TEST_F(StartUp, RadioAnsweringOnlyTheModelQueryStillStarts) {
    // No tuner menu, display, squelch, noise-blanker, gain or power answers:
    // the tuner counts as fitted and automatic, the AF gain is left as the
    // radio has it ("nc"; a value of ours could be nearly mute on a K3's
    // 0-250 scale) and read again before its first step, the RF gain and the
    // configured power stand. Each read asks again every
    // 200 ms for a second before it gives up.
    radio.answers = {{"OM;", "OM APXSDFfLVR--;"}, {"PC;", ""}};
    EXPECT_EQ(run(), 0);
    const Lines session = fake.session(kRadio);
    // The five settings are asked together and again every 200 ms.
    const Lines asked = {"> SQ;", "> NL;", "> AG;", "> RG;", "> PC;", "say delay", "say delay"};
    Lines expected;
    for (int i = 0; i < 5; ++i) {
        expected.insert(expected.end(), asked.begin(), asked.end());
    }
    expected.insert(expected.end(), {"say nc"});
    const auto at = std::search(session.begin(), session.end(), expected.begin(), expected.end());
    EXPECT_NE(at, session.end()) << ::testing::PrintToString(session);
    const Lines tail(session.end() - 3, session.end());
    EXPECT_EQ(tail, (Lines{"say preamp", "say off", "> PA0;"}));
    // Five "MP" queries are read, the sixth is sent and not waited for.
    const Lines w = fake.written(kRadio);
    EXPECT_EQ(std::count(w.begin(), w.end(), "MP;"), 6);
    EXPECT_EQ(std::count(w.begin(), w.end(), "DS;"), 5);
    EXPECT_EQ(std::count_if(w.begin(), w.end(), [](const std::string& c) { return c.rfind("AG0", 0) == 0; }),
              0);
}

// The radio switched off: nine model queries, "rnf", and the program ends
// without starting the poll or touching the memory file.
TEST_F(StartUp, SilentRadioSaysRnfAndEndsWithoutWritingMemory) {
    radio.silent = true;
    const Lines memory = memoryFile('4');
    fake.setFileLines("savmem.dat", memory);
    fake.queueKey('F');  // waits in the queue; never handled
    EXPECT_EQ(run(), kExitNoRadio);
    EXPECT_EQ(fake.problems,
              (Lines{"vorlin: no radio answered on COM1 at 38400 baud (vor-lin.cfg lines 1 and 2)"}));

    Lines expected = {"say cing", "> AI0;", "> FA00007100000;"};
    for (int i = 0; i < 9; ++i) {
        expected.push_back("> OM;");
        expected.push_back("say delay");
    }
    expected.push_back("say rnf");
    EXPECT_EQ(fake.session(kRadio), expected);
    EXPECT_EQ(fake.fileLines("savmem.dat"), memory);
    EXPECT_TRUE(fake.timers.empty());
    EXPECT_FALSE(fake.port(kRadio).open);
    EXPECT_FALSE(fake.windowOpen);
    EXPECT_EQ(fake.events.size(), 2u);
}

TEST_F(StartUp, MissingConfigurationEndsWithRnf) {
    fake.port(kRadio);
    radio.attach(fake, kRadio);
    EXPECT_EQ(runPanel(fake), kExitNoRadio);
    // Said and written: the file looked for, by its full path, and the port.
    EXPECT_EQ(fake.problems,
              (Lines{"vorlin: configuration file not found: /home/op/radio/vor-lin.cfg",
                     "vorlin: no radio answered on COM0 at 0 baud (vor-lin.cfg lines 1 and 2)"}));
    const Lines said = fake.said();
    ASSERT_GE(said.size(), 3u);
    EXPECT_EQ(said.front(), "cfgnf");
    EXPECT_EQ(said[1], "cing");
    EXPECT_EQ(said.back(), "rnf");
    EXPECT_TRUE(fake.written(kRadio).empty());
}

TEST_F(StartUp, NoDisplayEndsWithExitCodeOne) {
    fake.windowFails = true;
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(fake.said().empty());
    EXPECT_TRUE(fake.written(kRadio).empty());
}

// The remembered band comes back: 20 m with the preamplifier on, and a
// 10 m FM record that asks for the repeater offset.
TEST_F(StartUp, RememberedBandIsTunedWithItsModeAndPreamp) {
    fake.setFileLines("savmem.dat", memoryFile('6'));
    run();
    const Lines w = writes();
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(w[1], "FA00014200000;");
    EXPECT_EQ(w[3], "MD2;");
    EXPECT_EQ(w.back(), "PA1;");
    const Lines said = fake.said();
    EXPECT_EQ(Lines(said.end() - 2, said.end()), (Lines{"preamp", "on"}));
}

// The first frequency reply announces the frequency the panel tuned at start,
// with every MHz digit: a 2 m frequency kept in the record for other
// frequencies is not cut to its last two MHz digits.
TEST_F(StartUp, ConnectAnnouncementSpeaksTheTunedFrequency) {
    struct Row {
        const char* name;
        char band;
        int bandIndex;
        std::string record;
        std::string reply;
        Lines spoken;
    } rows[] = {
        {"40 m default", '4', 0, "", "FA00007100000;", {"7", "point", "1", "mhz", "lsb.wav"}},
        {"20 m", '6', 0, "", "FA00014200000;", {"1", "4", "point", "2", "mhz", "usb.wav"}},
        {"2 m on the other band",
         '<',
         12,
         "02A00144200000B001442000000",
         "FA00144200000;",
         {"1", "4", "4", "point", "2", "mhz", "usb.wav"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform f;
        ScriptedRadio k3 = ScriptedRadio::k3();
        k3.answers["FA;"] = r.reply;
        f.setFileLines("vor-lin.cfg", configLines(Config{}));
        f.setFileLines("savmem.dat", memoryFile(r.band, r.bandIndex, r.record));
        f.port(kRadio);
        k3.attach(f, kRadio);
        f.queueMessage(kWmTimer, 1);  // sends "FA"
        f.queueMessage(kWmTimer, 1);  // reads the answer: connected
        f.queueMessage(kWmClose, 0);
        EXPECT_EQ(runPanel(f), 0);

        const Lines session = f.session(kRadio);
        const auto poll = std::find(session.begin(), session.end(), "> FA;");
        ASSERT_NE(poll, session.end());
        Lines expected = {"> FA;"};
        for (const auto& name : r.spoken) {
            expected.push_back("say " + name);
        }
        expected.push_back("say connected");
        EXPECT_EQ(Lines(poll, poll + static_cast<long>(expected.size())), expected);
    }
}

// What the radio reports at start becomes the panel's state: the display's
// icon byte, the tuner menu, squelch, noise-blanker level and AF gain; and
// the function line drawn at start shows the icons read.
// The K3's IF noise blanker (NL's second pair) is read at start and carried
// by every level the panel sets, so L and Up never switch it off.
TEST_F(StartUp, TheK3sIfBlankerLevelIsKeptByLevelChanges) {
    FakePlatform f;
    ScriptedRadio k3 = ScriptedRadio::k3();
    k3.answers["NL;"] = "NL0712;";
    PanelState st{f};
    identifyOn(f, k3, st);
    st.connected = 1;
    for (int key : {vk::kF3, vk::kL, vk::kUp}) {
        handleMainWindowMessage(st, kWmKeyDown, key);
        handleMainWindowMessage(st, kWmKeyUp, key);
    }
    const Lines sent = f.written(kRadio);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "NL0812;");
}

TEST_F(StartUp, RadioReadOutSetsThePanelState) {
    struct ReadOut {
        int notchOn, nrOn, atuInstalled, atuAuto, squelchLevel, nbLevel, afGain;
    };
    struct Row {
        const char* name;
        std::map<std::string, std::string> answers;
        ReadOut expected;
        Lines functionsDrawn;  // the nr and notch fields of the function line
    } rows[] = {
        {"no icons, tuner automatic", {}, {0, 0, 1, 1, 0, 5, 30}, {"", ""}},
        {"notch icon", {{"DS;", ScriptedRadio::display(2)}}, {1, 0, 1, 1, 0, 5, 30}, {"", "notch"}},
        {"noise reduction icon", {{"DS;", ScriptedRadio::display(4)}}, {0, 1, 1, 1, 0, 5, 30}, {"nr", ""}},
        {"both icons", {{"DS;", ScriptedRadio::display(6)}}, {1, 1, 1, 1, 0, 5, 30}, {"nr", "notch"}},
        {"no tuner fitted", {{"MP;", "MP000;"}}, {0, 0, 0, 1, 0, 5, 30}, {"", ""}},
        {"tuner bypassed", {{"MP;", "MP001;"}}, {0, 0, 1, 0, 0, 5, 30}, {"", ""}},
        {"tuner menu unanswered", {{"MP;", ""}}, {0, 0, 1, 1, 0, 5, 30}, {"", ""}},
        {"squelch, blanker level, AF gain",
         {{"SQ;", "SQ012;"}, {"NL;", "NL0700;"}, {"AG;", "AG045;"}},
         {0, 0, 1, 1, 12, 7, 45},
         {"", ""}},
        {"no squelch or blanker answer", {{"SQ;", ""}, {"NL;", ""}}, {0, 0, 1, 1, 0, 0, 30}, {"", ""}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform f;
        ScriptedRadio k3 = ScriptedRadio::k3();
        for (const auto& [command, answer] : r.answers) {
            k3.answers[command] = answer;
        }
        PanelState st{f};
        identifyOn(f, k3, st);
        EXPECT_EQ(st.startState, 0);
        EXPECT_EQ(st.notchOn, r.expected.notchOn);
        EXPECT_EQ(st.nrOn, r.expected.nrOn);
        EXPECT_EQ(st.atuInstalled, r.expected.atuInstalled);
        EXPECT_EQ(st.atuAuto, r.expected.atuAuto);
        EXPECT_EQ(st.squelchLevel, r.expected.squelchLevel);
        EXPECT_EQ(st.nbLevel, r.expected.nbLevel);
        EXPECT_EQ(st.afGain, r.expected.afGain);
        Lines nrAndNotch;
        for (const auto& d : f.drawn()) {
            if (d.rfind("320,250 ", 0) == 0 || d.rfind("380,250 ", 0) == 0) {
                const auto end = d.find_last_not_of(' ');
                nrAndNotch.push_back(end < 8 ? "" : d.substr(8, end - 7));
            }
        }
        EXPECT_EQ(nrAndNotch, r.functionsDrawn);
    }
}

TEST_F(StartUp, BandRecordWithRepeaterFlagSwitchesTheOffsetOn) {
    fake.setFileLines("savmem.dat", memoryFile(':', 10, "57A00029600000B000296000001"));
    run();
    const Lines session = fake.session(kRadio);
    // After the settings read: the icon check, the 10 m offset, one press,
    // then the preamp.
    const auto pc = std::find(session.begin(), session.end(), "> PC;");
    ASSERT_NE(pc, session.end());
    const Lines after(pc + 2, session.end());
    EXPECT_EQ(after, (Lines{"> IC;", "say delay", "> SWH17;", "say repeater", "say on", "say preamp",
                            "say on", "> PA1;"}));
}

TEST_F(StartUp, PassThroughPortIsOpenedOrVrnfIsSaid) {
    fake.port(kRelay);
    run(Config{5, kRelay});
    EXPECT_TRUE(fake.port(kRelay).readsAtOnce);
    EXPECT_EQ(fake.port(kRelay).stopBits, 2);
    EXPECT_EQ(fake.port(kRelay).openCount, 1);
    EXPECT_FALSE(fake.port(kRelay).open);  // closed again at exit
    const Lines saidWhenOpened = fake.said();
    EXPECT_EQ(std::count(saidWhenOpened.begin(), saidWhenOpened.end(), "vrnf"), 0);

    FakePlatform f;
    ScriptedRadio r = ScriptedRadio::k3();
    f.setFileLines("vor-lin.cfg", configLines(Config{5, kRelay}));
    f.port(kRadio);
    f.port(kRelay).exists = false;
    r.attach(f, kRadio);
    EXPECT_EQ(runPanel(f), 0);
    const Lines said = f.said();
    EXPECT_EQ(said.back(), "vrnf");
    EXPECT_EQ(std::count(said.begin(), said.end(), "rnf"), 0);
}

// Running, then closing the window: the band's record takes the last VFO A
// frequency shown, savmem.dat is written, both ports are closed.
TEST_F(StartUp, CloseRequestStoresTheBandAndWritesTheMemoryFile) {
    fake.port(kRelay);
    radio.answers["FA;"] = "FA00007074000;";
    fake.queueMessage(kWmTimer, 1);  // sends "FA"
    fake.queueMessage(kWmTimer, 1);  // reads the answer: connected
    fake.queueMessage(kWmClose, 0);
    EXPECT_EQ(run(Config{5, kRelay}), 0);

    const Lines session = fake.session(kRadio);
    const auto poll = std::find(session.begin(), session.end(), "> FA;");
    ASSERT_NE(poll, session.end());
    // "connected" speaks the frequency the radio answered.
    EXPECT_EQ(Lines(poll, session.end()), (Lines{"> FA;", "say 7", "say point", "say 0", "say 7", "say 4",
                                                 "say mhz", "say lsb.wav", "say connected", "> BG;"}));
    const Lines memory = fake.fileLines("savmem.dat");
    ASSERT_EQ(memory.size(), 23u);
    EXPECT_EQ(memory[0], "Vorlin v3.3   3.3b 4");
    EXPECT_EQ(memory[4], "01A00007074000B000071000000");
    EXPECT_FALSE(fake.port(kRadio).open);
    EXPECT_FALSE(fake.port(kRelay).open);
    EXPECT_FALSE(fake.windowOpen);
    EXPECT_TRUE(fake.timers.empty());
}

// The system ends the session (log-off, shut-down with the panel open) and
// ends the process as soon as the handler returns: the band's record and
// savmem.dat are written within that handling.
TEST(SessionEnd, WritesTheMemoryFileBeforeTheHandlerReturns) {
    struct EndingSession : FakePlatform {
        bool ended = false;
        Lines memoryWhenEnded;
        void waitForEvents() override {
            if (!events.empty()) {
                FakePlatform::waitForEvents();
            } else if (!ended) {
                ended = true;
                deliver(kWmEndSession, 0);
                // Windows ends the process here.
                memoryWhenEnded = fileLines("savmem.dat");
            } else {
                deliver(kWmClose, 0);
            }
        }
    } f;
    ScriptedRadio radio = ScriptedRadio::k3();
    radio.answers["FA;"] = "FA00007074000;";
    f.setFileLines("vor-lin.cfg", configLines(Config{}));
    f.port(kRadio);
    radio.attach(f, kRadio);
    f.queueMessage(kWmTimer, 1);  // sends "FA"
    f.queueMessage(kWmTimer, 1);  // reads the answer: connected
    EXPECT_EQ(runPanel(f), 0);
    ASSERT_EQ(f.memoryWhenEnded.size(), 23u);
    EXPECT_EQ(f.memoryWhenEnded[4], "01A00007074000B000071000000");
    EXPECT_EQ(f.fileLines("savmem.dat"), f.memoryWhenEnded);
}

TEST_F(StartUp, ShutdownAfterTheRadioStoppedAnsweringStillSavesAndCloses) {
    fake.port(kRelay);
    fake.queueMessage(kWmTimer, 1);
    fake.queueMessage(kWmTimer, 1);
    fake.onSay = [this](const std::string& name) {
        if (name == "connected") {
            radio.silent = true;
        }
    };
    for (int i = 0; i < 50; ++i) {
        fake.queueMessage(kWmTimer, 1);
    }
    EXPECT_EQ(run(Config{5, kRelay}), 0);
    EXPECT_EQ(fake.fileLines("savmem.dat").size(), 23u);
    EXPECT_FALSE(fake.port(kRadio).open);
    EXPECT_FALSE(fake.port(kRelay).open);
}

TEST_F(StartUp, KeyPressedDuringStartUpIsHandledOnceTheLoopRuns) {
    // Q quits: with the radio not yet shown as connected, only "quit" is said.
    fake.queueKey('Q');
    EXPECT_EQ(run(), 0);
    const Lines said = fake.said();
    EXPECT_EQ(said.back(), "quit");
    EXPECT_EQ(writes().back(), "PA0;");
}

// What the radio reports at start is what the panel holds: the amplifier
// from "OM", the RF gain, and the power the radio took of the configured
// one. A radio slow to answer is asked again, not taken as silent.
TEST_F(StartUp, ReadOutTakesWhatTheRadioReports) {
    FakePlatform f;
    ScriptedRadio k3 = ScriptedRadio::k3();
    k3.answers["OM;"] = "OM APXSDFfLVR--;";
    k3.answers["RG;"] = "RG190;";
    k3.powerTop = 12;
    k3.queued["AG;"] = {"", "", "AG120;"};
    PanelState st{f};
    identifyOn(f, k3, st, 20);
    EXPECT_EQ(st.amplifierFitted, 1);
    EXPECT_EQ(st.rfGain, 190);
    EXPECT_EQ(st.powerLevel, 12);
    EXPECT_EQ(st.afGain, 120);
    const Lines w = f.written(kRadio);
    EXPECT_EQ(std::count(w.begin(), w.end(), "AG;"), 3);
    EXPECT_EQ(std::find(w.begin(), w.end(), "AG025;"), w.end());
    const Lines said = f.said();
    EXPECT_EQ(std::find(said.begin(), said.end(), "nc"), said.end());
}

}  // namespace
}  // namespace vorlin
