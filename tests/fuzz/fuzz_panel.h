#pragma once
// A panel on the fuzz platform that starts up as the program does (the
// configuration, "cing", the identification against a scripted radio of one
// model), then takes window messages and radio bytes from the fuzz input,
// and ends as the program does (the band's record stored, savmem.dat saved).
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/panel_state.h"
#include "fake/scripted_radio.h"
#include "fuzz/fuzz_platform.h"
#include "link/shared_line.h"

namespace vorlin::fuzzing {

// The sample configuration with the radio on COM1; the setup byte picks the
// model (its value modulo 3: K3, KX2, KX3) and switches on the SWR report
// (4), the S-meter correction (8), the debug log (16) and 10 W (32).
std::vector<std::string> configurationOf(std::uint8_t setup, int relayPort = 0);

struct FuzzPanel {
    FuzzPlatform fake;
    // The line shared with the pass-through port, on a clock that each
    // timer tick moves on by 50 ms.
    std::int64_t clockMs = 0;
    SharedLine line{fake, [this] { return clockMs; }};
    PanelState s{line};
    testing::ScriptedRadio radio;
    // The radio's next answers, one taken by each command written to it;
    // while they last they come before the scripted radio's.
    std::deque<std::string> answers;
    // The scripted radio answers only during start-up.
    bool startingUp = true;

    explicit FuzzPanel(std::uint8_t setup);
    FuzzPanel(const FuzzPanel&) = delete;
    FuzzPanel& operator=(const FuzzPanel&) = delete;

    // Reads the configuration from the platform's files, puts the scripted
    // radio on the configured port (and a port for the pass-through), and
    // runs the identification. False when the radio was not found.
    bool startUp();
    // One window message through the main window's handler; the state is
    // checked after it.
    void message(int message, int parameter);
    // The end of the program: the band record when VFO A was shown, then
    // savmem.dat; it must read back to the same records.
    void end();
};

// The events of a fuzz input, each an operation byte and its data; its
// lowest three bits choose:
//   0, 1  a key: the next byte is its virtual-key code; +16 Shift is pressed
//         first, +32 the key is held (no key up)
//         (for the pass-through: the next byte is a length, then the bytes
//         the other program sends)
//   2     a timer tick;  3  1 to 32 ticks (the next byte)
//   4, 5  the radio's next answer: a length byte, then the bytes
//   6     bytes the radio sends now: a length byte, then the bytes
//   7     a key up: the next byte is its code
// Runs until the input or the program ends (Q or a close).
void runEvents(FuzzPanel& p, Input& in, bool passThrough);
// True when the next operation gives the radio's next answer.
bool nextIsAnswer(const Input& in);
// Queues the leading answers, which the start-up then reads first.
void takeLeadingAnswers(FuzzPanel& p, Input& in);

// savmem.dat as saved from s must load again to the same records and band.
void checkMemoryRoundTrip(FuzzPlatform& saved, const PanelState& s);

}  // namespace vorlin::fuzzing
