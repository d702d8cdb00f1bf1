/*
 * Drives one panel from fuzz bytes. startUp reads the configuration, puts a responder on the
 * radio's port and identifies the radio; runEvents then turns operations into window messages and
 * radio bytes, and end saves the records and compares them with a fresh load. The answers queue
 * ties these together: input bytes go in at the back, and the responder hands one entry to each
 * write on the radio's port. The state is checked after each message, so a broken value shows up
 * at the message that caused it.
 */
#include "fuzz/fuzz_panel.h"

#include "fake/vocabulary.h"
#include "keys/virtual_keys.h"
#include "memory/band_memory.h"
#include "panel/configuration.h"
#include "panel/identification.h"
#include "panel/pass_through.h"
#include "panel/window_messages.h"
#include "speech/speech.h"

namespace vorlin::fuzzing {

namespace {

// Replies can name single-character prompts that have no recording; that
// is silent by design, not a fault here.
const testing::AllowUnknownPrompts anyPrompt;

// The model shares its byte with the configuration's switches: setup 44 (32 + 8 + 4) gives 44 % 3
// = 2, a KX3 with power=10, swr=1 and smcorr=1. Bits 64 and 128 switch nothing in configurationOf
// but do change the remainder, so each set of switches can meet each model.
testing::ScriptedRadio radioOf(std::uint8_t setup) {
    switch (setup % 3) {
        case 0:
            return testing::ScriptedRadio::k3();
        case 1:
            return testing::ScriptedRadio::kx2();
        default:
            return testing::ScriptedRadio::kx3();
    }
}

// Called for its effect: asking the fake for a port makes it exist. The configuration may be
// fuzzed, so numbers outside 1 to kMaxPorts are passed over.
void preparePort(FuzzPlatform& fake, int port) {
    if (port >= 1 && port <= kMaxPorts) {
        fake.port(port);
    }
}

}  // namespace

std::vector<std::string> configurationOf(std::uint8_t setup, int relayPort) {
    return {
        "com=1",
        "speed=38400",
        (setup & 32) != 0 ? "power=10" : "power=5",
        (setup & 4) != 0 ? "swr=1" : "swr=0",
        (setup & 8) != 0 ? "smcorr=1" : "smcorr=0",
        "rptof=-1000",
        "catcom=" + std::to_string(relayPort),
        (setup & 16) != 0 ? "debug=1" : "debug=0",
    };
}

FuzzPanel::FuzzPanel(std::uint8_t setup) : radio(radioOf(setup)) {}

bool FuzzPanel::startUp() {
    s.versionText = kVersion;
    s.bannerText = kBannerText;
    s.promptFolder = "wave\\";
    readConfiguration(s);
    playPrompt(s, "cing");
    preparePort(fake, s.radioPort);
    if (s.relayPort != s.radioPort) {
        preparePort(fake, s.relayPort);
    }
    // comWrite checks the commands on this port, so it has to follow the configuration before
    // identification writes anything.
    fake.radioPort = s.radioPort;
    if (s.radioPort >= 1 && s.radioPort <= kMaxPorts) {
        // The responder keeps this, so the panel must stay at one address for as long as the port
        // can be written to.
        fake.port(s.radioPort).responder = [this](testing::FakePort&, const std::string& written) {
            if (!answers.empty()) {
                std::string next = std::move(answers.front());
                answers.pop_front();
                return next;
            }
            return startingUp ? radio.answer(written) : std::string{};
        };
    }
    identifyRadio(s);
    if (s.startState != 2) {
        startSharing(s, line);
    }
    // From here a write gets a queued answer or an empty one.
    startingUp = false;
    checkState(s, true);
    s.running = 1;
    return s.startState != 2;
}

void FuzzPanel::message(int message, int parameter) {
    if (message == kWmTimer) {
        // The clock moves before the line is served, so this tick's work already sees the new
        // time.
        clockMs += 50;
        // The link's work since the last tick, then what the panel follows.
        line.serve();
        line.serve();
        followOtherProgram(s, line);
    }
    handleMainWindowMessage(s, message, parameter);
    checkState(s);
}

void FuzzPanel::end() {
    if (s.lastFrequencyReply.startsWith("FA")) {
        storeBandRecord(s);
    }
    // Saved after the current band's record is stored, or the file would miss it.
    saveBandMemory(s);
    checkState(s, true);
    checkMemoryRoundTrip(fake, s);
}

// Only peeks, so the operation byte is left for the caller to consume.
bool nextIsAnswer(const Input& in) {
    const int kind = in.peek() & 7;
    return !in.done() && (kind == 4 || kind == 5);
}

void takeLeadingAnswers(FuzzPanel& p, Input& in) {
    while (nextIsAnswer(in)) {
        // Drops the operation byte; the next one is the length. Bytes 4, 2, 'F', 'A' queue "FA".
        in.byte();
        p.answers.push_back(in.bytes(in.byte()));
    }
}

void runEvents(FuzzPanel& p, Input& in, bool passThrough) {
    while (!in.done() && p.s.running != 0) {
        const std::uint8_t op = in.byte();
        switch (op & 7) {
            case 0:
            case 1: {
                if (passThrough) {
                    p.fake.radioSends(p.s.relayPort, in.bytes(in.byte()));
                    break;
                }
                const int key = in.byte();
                // Shift goes around the key: op 49 (32 + 16 + 1) sends Shift down, key down and
                // Shift up, with no key up.
                if ((op & 16) != 0) {
                    p.message(kWmKeyDown, vk::kShift);
                }
                p.message(kWmKeyDown, key);
                if ((op & 32) == 0) {
                    p.message(kWmKeyUp, key);
                }
                if ((op & 16) != 0) {
                    p.message(kWmKeyUp, vk::kShift);
                }
                break;
            }
            case 2:
                p.message(kWmTimer, 1);
                break;
            case 3:
                // Counts down through 0, so a byte of 0 gives one tick and 31 gives 32.
                for (int n = in.byte() % 32; n >= 0; --n) {
                    p.message(kWmTimer, 1);
                }
                break;
            case 4:
            case 5:
                p.answers.push_back(in.bytes(in.byte()));
                break;
            case 6:
                p.fake.radioSends(p.s.radioPort, in.bytes(in.byte()));
                break;
            default:
                p.message(kWmKeyUp, in.byte());
                break;
        }
    }
}

// Loads into a new panel on a second platform, so nothing still in memory can hide a loss. That
// platform shares the disk folder, or gets a copy of the in-memory files.
void checkMemoryRoundTrip(FuzzPlatform& saved, const PanelState& s) {
    FuzzPlatform again;
    again.diskFolder = saved.diskFolder;
    if (again.diskFolder.empty()) {
        again.files = saved.files;
    }
    PanelState t{again};
    t.versionText = s.versionText;
    loadBandMemory(t);
    for (int band = 1; band <= 12; ++band) {
        const auto i = static_cast<std::size_t>(band);
        if (t.bandRecords[i] != s.bandRecords[i]) {
            fail("a band record read back otherwise than saved", t.bandRecords[i].view());
        }
    }
    for (std::size_t i = 0; i < s.channelRecords.size(); ++i) {
        if (t.channelRecords[i] != s.channelRecords[i]) {
            fail("a channel read back otherwise than saved", t.channelRecords[i].view());
        }
    }
    // A band index without a record is expected back as 0.
    const int band = hasBandRecord(s.bandIndex) ? s.bandIndex : 0;
    if (t.bandIndex != band) {
        fail("the band read back otherwise than saved", std::to_string(t.bandIndex));
    }
}

}  // namespace vorlin::fuzzing
