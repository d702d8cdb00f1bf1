/*
 * Tests the search for a radio at three depths: runFinder from banner to exit code, scanPorts for
 * the order of ports and rates, and probeRadio for a single query. Responders on the fake ports
 * play the radios and note the rate at which each "FA;" arrives, and the tests compare these notes
 * with lists built from kRatesInOrder. runFinder and scanPorts open and close the ports
 * themselves, whereas a test that calls probeRadio directly has to open the port and set scanPort
 * first.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fake/fake_platform.h"
#include "finder/port_finder.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using testing::FakePort;
using Lines = std::vector<std::string>;

// The prompts spoken before the scan starts; "fcps" follows them.
const Lines kBanner = {"kstv", "1", "point", "0", "ksts"};
// One probe in the notation of FakePlatform::session, where "> " marks a write. The terminators
// may draw an error reply of their own, which the probe has to read past.
const Lines kProbe = {"> ;;;", "> FA;"};
// The radios' rates, then the others: the order in which one port is tried.
const std::vector<int> kRatesInOrder = {38400, 19200, 9600, 4800, 115200, 57600, 2400, 1200};

Lines concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// repeated(kProbe, 3) gives six entries, the two writes of a probe three times over.
Lines repeated(const Lines& part, int times) {
    Lines all;
    for (int i = 0; i < times; ++i) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// GoogleTest builds a new fixture for each TEST_F, so the logs start empty. Tests that loop over
// rows make their own platform inside the loop instead, because the fixture is shared by all rows.
struct PortScan : ::testing::Test {
    FakePlatform fake;
    // Must stay below fake: members are initialised in the order they are declared, and this one
    // is built from it.
    FinderState f{fake};
    // Baud rate of every "FA;" query, per port, in order.
    std::map<int, std::vector<int>> queriedAt;
    // Every "FA;" query as (port, baud rate), in order.
    std::vector<std::pair<int, int>> queries;

    // Port n exists; the radio on it (if baud is not 0) answers "FA;" only
    // at that rate, the way a real radio is deaf at any other speed.
    void portWithRadio(int n, int baud, std::string answer = "FA00014074000;") {
        // port(n) creates the port if there is none yet, and a new FakePort has exists set to
        // true. The lambda copies the answer and rate but reaches the logs through the fixture.
        fake.port(n).responder = [this, n, baud, answer](FakePort& p, const std::string& written) {
            if (written != "FA;") {
                return std::string();
            }
            // Logged before the rate is compared, so probes that get no answer are recorded too.
            queriedAt[n].push_back(p.baudRate);
            queries.emplace_back(n, p.baudRate);
            return p.baudRate == baud ? answer : std::string();
        };
    }
    // No probe runs at rate 0, so this port never answers, yet its queries are still logged.
    void emptyPort(int n) { portWithRadio(n, 0); }

    void expectAllPortsClosed(std::initializer_list<int> ports) {
        for (int n : ports) {
            EXPECT_FALSE(fake.port(n).open) << "port " << n;
        }
    }
};

// No port is set up, so nothing is probed. The run must still close the console, report the
// problem and leave the configuration file as it was.
TEST_F(PortScan, NoPortsAtAllGivesTheBannerTheScanPromptAndRadioNotFound) {
    fake.files["vor-lin.cfg"] = "com=1\r\nspeed=4800\r\n";
    EXPECT_EQ(runFinder(fake), kExitNoRadio);
    EXPECT_EQ(fake.problems, (Lines{"kestrava: no radio answered on any serial port at any speed"}));
    EXPECT_EQ(fake.said(), concat({kBanner, {"fcps", "rnf"}}));
    EXPECT_EQ(fake.consoleOutput, "*** Kestrava V1.0d ***\n");
    EXPECT_FALSE(fake.consoleIsOpen);
    EXPECT_EQ(fake.fileText("vor-lin.cfg"), "com=1\r\nspeed=4800\r\n");
}

TEST_F(PortScan, RadioAt9600OnPort3IsFoundAfterPort2WasTriedAtTheRadiosRatesAndLaterPortsAreNotTried) {
    emptyPort(2);
    portWithRadio(3, 9600);
    emptyPort(4);
    fake.setFileLines("vor-lin.cfg", {"com=1", "speed=4800", "power=10", "swr=0", "smeter=0", "offset-0600",
                                      "relay=0", "debug=0"});

    EXPECT_EQ(runFinder(fake), 0);

    // session(3) leaves out the writes to port 2, so "fcps" is followed directly by port 3's three
    // probes: 38400, 19200 and 9600, the last of which is answered.
    EXPECT_EQ(fake.session(3), concat({{"say kstv", "say 1", "say point", "say 0", "say ksts", "say fcps"},
                                       repeated(kProbe, 3),
                                       {"say radiofound", "say 3", "say speed", "say 9", "say 6", "say 0",
                                        "say 0", "say baud", "say delay", "say delay", "say cfuep"}}));
    // Port 2 gets four queries, not eight: the other rates wait for a second pass, which is not
    // reached here.
    EXPECT_EQ(queriedAt[2], (std::vector<int>{38400, 19200, 9600, 4800}));
    EXPECT_EQ(queriedAt[3], (std::vector<int>{38400, 19200, 9600}));
    EXPECT_EQ(fake.consoleOutput, "*** Kestrava V1.0d ***\nCom: 2 \nCom: 3 \n");
    EXPECT_EQ(fake.port(3).openCount, 4);  // the existence check and three probes
    // Not even opened to see whether it exists, so ports are looked for one at a time, each probed
    // before the next is opened.
    EXPECT_EQ(fake.port(4).openCount, 0);
    expectAllPortsClosed({2, 3, 4});
    EXPECT_FALSE(fake.consoleIsOpen);
    EXPECT_EQ(fake.fileLines("vor-lin.cfg"), (Lines{"com=3", "speed=9600", "power=10", "swr=0", "smeter=0",
                                                    "offset-0600", "relay=0", "debug=0"}));
}

// The rate at index i must be found by probe i + 1. For 9600, at index 2, the log must read 38400,
// 19200, 9600 and stop there.
TEST_F(PortScan, EachRateIsFoundOnItsOwnProbeTheRadiosRatesFirst) {
    for (std::size_t i = 0; i < kRatesInOrder.size(); ++i) {
        const int rate = kRatesInOrder[i];
        SCOPED_TRACE(rate);
        FakePlatform fresh;
        FinderState g{fresh};
        std::vector<int> probedAt;
        fresh.port(1).responder = [&probedAt, rate](FakePort& p, const std::string& written) {
            if (written != "FA;") {
                return std::string();
            }
            probedAt.push_back(p.baudRate);
            return p.baudRate == rate ? std::string("FA00007074000;") : std::string();
        };
        scanPorts(g);
        EXPECT_EQ(g.scanResult, 1);
        EXPECT_EQ(g.foundPort, 1);
        EXPECT_EQ(g.foundBaud, rate);
        EXPECT_EQ(probedAt, std::vector<int>(kRatesInOrder.begin(), kRatesInOrder.begin() + i + 1));
        EXPECT_FALSE(fresh.port(1).open);
    }
}

// Five ports at four rates make 20 queries in the first pass and 20 more in the second, and the
// whole sequence of 40 is compared.
TEST_F(PortScan, EveryExistingPortIsListedAndTriedAtTheRadiosRatesBeforeAnyIsTriedAtTheOthers) {
    // 33 is the first USB serial adapter on Linux; 256 the last port number.
    const std::vector<int> existing = {2, 9, 10, 33, 256};
    for (int n : existing) {
        emptyPort(n);
    }
    fake.port(5).exists = false;  // present but busy or refusing 38400

    scanPorts(f);

    EXPECT_EQ(f.scanResult, 0);
    EXPECT_EQ(fake.consoleOutput, "Com: 2 \nCom: 9 \nCom: 10 \nCom: 33 \nCom: 256 \n");
    std::vector<std::pair<int, int>> expected;
    // Splits the list after the fourth entry: the radios' rates before it, the others from it on.
    const auto radios = kRatesInOrder.begin() + 4;
    // The pass is the outer loop, then the port, then the rate. Swapping the outer two would
    // describe a scan that finishes one port at all eight rates before it goes on.
    for (const auto& rates :
         {std::vector<int>(kRatesInOrder.begin(), radios), std::vector<int>(radios, kRatesInOrder.end())}) {
        for (int n : existing) {
            for (int rate : rates) {
                expected.emplace_back(n, rate);
            }
        }
    }
    EXPECT_EQ(queries, expected);
    for (int n : existing) {
        SCOPED_TRACE(n);
        EXPECT_EQ(fake.written(n), repeated({";;;", "FA;"}, 8));
        // One open for the existence check and one for each of the eight rates.
        EXPECT_EQ(fake.port(n).openCount, 9);
        EXPECT_FALSE(fake.port(n).open);
    }
    EXPECT_TRUE(fake.written(5).empty());
    // scanPorts speaks only the opening prompt; "rnf" comes from updateConfiguration, which is not
    // called here.
    EXPECT_EQ(fake.said(), Lines{"fcps"});
}

TEST_F(PortScan, ARadioOnAHighPortIsWrittenWithItsFullNumber) {
    emptyPort(1);
    portWithRadio(33, 9600);
    fake.setFileLines("vor-lin.cfg", {"com=1", "speed=4800", "power=10"});
    EXPECT_EQ(runFinder(fake), 0);
    EXPECT_EQ(fake.fileLines("vor-lin.cfg"), (Lines{"com=33", "speed=9600", "power=10"}));
    EXPECT_EQ(fake.consoleOutput, "*** Kestrava V1.0d ***\nCom: 1 \nCom: 33 \n");
    expectAllPortsClosed({1, 33});
}

// A port that opens at some rates only, as a device that refuses a speed.
struct RateRefusingPlatform : FakePlatform {
    std::set<int> refusedRates;
    // A refused rate never reaches the base class, so the port stays closed and its count of opens
    // does not change.
    int comOpen(int port, int baudRate) override {
        return refusedRates.count(baudRate) != 0 ? 0 : FakePlatform::comOpen(port, baudRate);
    }
};

// Port 1 would answer at 57600, the one rate refused, so the scan must pass it by and find port 2
// at 2400. Port 1 is probed at the four radio rates, then at 115200, 2400 and 1200: seven times.
// Port 2 gets the same first four, then 115200 and 2400, where it answers: six times.
TEST(PortScanRefusedRate, ARefusedRateSendsNothingCountsAsNoAnswerAndTheScanGoesOn) {
    RateRefusingPlatform fake;
    fake.refusedRates = {57600};
    FinderState f{fake};
    const auto answerAt = [](int baud) {
        return [baud](FakePort& p, const std::string& written) {
            return written == "FA;" && p.baudRate == baud ? std::string("FA00014074000;") : std::string();
        };
    };
    fake.port(1).responder = answerAt(57600);
    fake.port(2).responder = answerAt(2400);

    scanPorts(f);

    EXPECT_EQ(f.scanResult, 1);
    EXPECT_EQ(f.foundPort, 2);
    EXPECT_EQ(f.foundBaud, 2400);
    EXPECT_EQ(fake.written(1), repeated({";;;", "FA;"}, 7));
    EXPECT_EQ(fake.written(2), repeated({";;;", "FA;"}, 6));
    EXPECT_FALSE(fake.port(1).open);
    EXPECT_FALSE(fake.port(2).open);
}

struct QuitRow {
    const char* name;
    // An empty entry uses up a checkpoint without a key.
    Lines keys;  // one per checkpoint, in order
    int probes;  // "FA;" queries sent before the scan stops or ends
    Lines saidAfterBanner;
};

TEST_F(PortScan, OnlyALowerCaseQStopsTheScanAtItsCheckpoints) {
    // With port 1 alone, the checkpoints are: before port 1, before each of
    // its four radio rates, before ports 2..256, before each other rate.
    const QuitRow rows[] = {
        {"q before the first port", {"q"}, 0, {"fcps"}},
        {"q before the first rate", {"", "q"}, 0, {"fcps"}},
        {"q after two probes", {"", "", "", "q"}, 2, {"fcps"}},
        {"q before the other rates", concat({Lines(1 + 4 + 255, ""), {"q"}}), 4, {"fcps"}},
        {"Q is not q", {"Q", "Q", "Q"}, 8, {"fcps", "rnf"}},
        {"other keys go unnoticed", {"x", " ", "\r"}, 8, {"fcps", "rnf"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform fresh;
        std::vector<int> probedAt;
        fresh.port(1).responder = [&probedAt](FakePort& p, const std::string& written) {
            if (written == "FA;") {
                probedAt.push_back(p.baudRate);
            }
            return std::string();
        };
        fresh.consoleKeys.assign(r.keys.begin(), r.keys.end());

        // Stopped by the operator: 0; a search that found nothing: 3.
        EXPECT_EQ(runFinder(fresh), r.saidAfterBanner.size() == 1 ? 0 : kExitNoRadio);

        EXPECT_EQ(static_cast<int>(probedAt.size()), r.probes);
        // A stopped scan must not speak "rnf", since the search was not finished.
        EXPECT_EQ(fresh.said(), concat({kBanner, r.saidAfterBanner}));
        EXPECT_FALSE(fresh.port(1).open);
        EXPECT_FALSE(fresh.consoleIsOpen);
    }
}

struct ProbeRow {
    const char* name;
    std::string reply;
    bool answered;
};

// An answer counts when "FA", eleven digits and ";" stand together, 14 characters in all, wherever
// they are in the reply.
TEST_F(PortScan, TheProbeCountsOnlyACompleteFrequencyAnswerAnywhereInTheReply) {
    // The length 4 is needed because the string begins with a zero byte, at which a plain literal
    // would end. The split literals are needed too: a hex escape takes in all hex digits that
    // follow, so "\x8a" joined to "074000;" or "\x13" joined to "FA" would be read as one
    // oversized number.
    const ProbeRow rows[] = {
        {"frequency reply", "FA00014074000;", true},
        {"stray bytes before it", std::string("\0\xff?;", 4) + "FA00014074000;", true},
        {"an earlier answer in front", "IF00014074000     +000000 0002000011 ;FA00014074000;", true},
        {"FA at the very end", "?;?;FA", false},
        {"bare FA", "FA", false},
        {"cut off", "FA0001407", false},
        {"cut off before its end", "FA00014074000", false},
        {"garbled",
         "FA0001\x8a"
         "074000;",
         false},
        {"noise holding the letters",
         "\x13"
         "FA\xf2;\x80",
         false},
        {"nothing", "", false},
        {"lower case", "fa00014074000;", false},
        {"F and A apart", "F;A;", false},
        {"another reply", "IF00014074000     +000000 0002000011 ;", false},
        {"error reply", "?;", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform fresh;
        FinderState g{fresh};
        fresh.port(1).responder = [&r](FakePort&, const std::string& written) {
            return written == "FA;" ? r.reply : std::string();
        };
        fresh.comOpen(1, 38400);
        g.scanPort = 1;
        // Cleared by the caller, because a probe that hears no answer does not reset the result
        // itself.
        g.scanResult = 0;
        probeRadio(g);
        EXPECT_EQ(g.scanResult, r.answered ? 1 : 0);
        // The reply is kept as received, stray bytes included, whether or not it counts as an
        // answer.
        EXPECT_EQ(g.probeReply, r.reply);
        EXPECT_EQ(fresh.session(1), kProbe);
    }
}

// Bytes that reach the port while the probe reads, one part during each
// read, as an answer comes in pieces through a USB serial adapter.
struct ArrivingPlatform : FakePlatform {
    ArrivingPlatform() { port(1).exists = true; }
    std::deque<std::string> arrivals;
    // Adds the next part before reading. What exceeds the maximum stays in the port's incoming
    // bytes for the following read.
    int comRead(int port, std::string& buffer, int maximum) override {
        if (!arrivals.empty()) {
            radioSends(port, arrivals.front());
            arrivals.pop_front();
        }
        return FakePlatform::comRead(port, buffer, maximum);
    }
};

struct ArrivalRow {
    const char* name;
    std::vector<std::string> arrivals;  // during the first, second ... read
    std::vector<int> reads;             // the bytes each read asked for
};

// "?;FA00014074000;" has 16 bytes: the first read takes 14, and the answer then lacks 2. After
// "FA0001" it lacks 8. After "xF" the F may be the start of an answer, so 13 are asked for; the
// real answer then arrives and its first 13 bytes are taken, which leaves the ";" for a read of 1.
// A read that hears nothing changes nothing, so 14 are asked for again.
TEST(ProbeReads, EachReadAsksForWhatTheAnswerLacksAndTheProbeEndsWhenItIsComplete) {
    // A read returns the moment the bytes it asked for are in, so asking for
    // no more than the answer lacks means no wait once the answer is whole.
    const ArrivalRow rows[] = {
        {"whole during the first read", {"FA00014074000;"}, {14}},
        {"after an error reply to the terminators", {"?;FA00014074000;"}, {14, 2}},
        {"in two parts", {"FA0001", "4074000;"}, {14, 8}},
        {"a false start before it", {"xF", "FA00014074000;"}, {14, 13, 1}},
        {"after two reads that heard nothing", {"", "", "FA00014074000;"}, {14, 14, 14}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ArrivingPlatform fake;
        FinderState f{fake};
        fake.arrivals.assign(r.arrivals.begin(), r.arrivals.end());
        fake.comOpen(1, 4800);
        f.scanPort = 1;
        probeRadio(f);
        EXPECT_EQ(f.scanResult, 1);
        // Joins all the parts: no byte that came in may be lost between reads.
        EXPECT_EQ(f.probeReply, std::accumulate(r.arrivals.begin(), r.arrivals.end(), std::string()));
        EXPECT_EQ(fake.port(1).readMaximums, r.reads);
    }
}

// The probe must give up by itself, even when bytes keep coming. The cut-off answer arrives again
// and again, but a new "FA" always stands where the ";" is due, so it never becomes complete.
TEST(ProbeReads, APortWithoutAnAnswerIsGivenUpAfterTheRadiosWorstAnswerTimeAndAMargin) {
    const std::pair<const char*, std::string> rows[] = {
        {"silence", ""},
        {"an answer cut off", "FA00014074000"},
        {"line noise that keeps coming", "\x13\xf2\x80"},
    };
    for (const auto& [name, arriving] : rows) {
        SCOPED_TRACE(name);
        ArrivingPlatform fake;
        FinderState f{fake};
        fake.arrivals.assign(100, arriving);
        fake.comOpen(1, 4800);
        f.scanPort = 1;
        probeRadio(f);
        EXPECT_EQ(f.scanResult, 0);
        const auto& reads = fake.port(1).readMaximums;
        // The fake does not sleep, so the longest possible wait is worked out instead: the bytes
        // asked for over all reads, times the milliseconds allowed for each byte.
        const int longestWait = std::accumulate(reads.begin(), reads.end(), 0) * kReadMsPerByte;
        // The radios answer within 100 ms at worst.
        EXPECT_GT(longestWait, 100);
        EXPECT_LE(longestWait, 300);
    }
}

// Nothing answers here, so a probe that stored 0 on silence would wipe out the 1 set before it.
TEST_F(PortScan, TheProbeLeavesAnEarlierResultAlone) {
    fake.comOpen(1, 4800);
    f.scanPort = 1;
    f.scanResult = 1;
    probeRadio(f);
    EXPECT_EQ(f.scanResult, 1);
}

}  // namespace
}  // namespace vorlin
