#pragma once
// The port finder: scans COM ports and baud rates for the radio and writes
// what it found into the panel's configuration file.
#include <array>
#include <string>

#include "core/text.h"
#include "platform/platform.h"

namespace vorlin {

// Baud rates tried on each port, fastest first.
inline constexpr std::array<int, 8> kScanRates = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200};
// scanBaud before a port's first rate.
inline constexpr int kScanCycleStart = 999999;
inline constexpr int kConfigLineCount = 19;
// Longest configuration line kept.
inline constexpr int kConfigLineLength = 254;

// The one record of the port finder, from start to end of its single pass.
struct FinderState {
    explicit FinderState(Platform& p) : platform(p) {}

    Platform& platform;
    Text promptFolder = "wave\\";
    int scanPort = 0;    // 1..256 while scanning
    int scanBaud = 0;    // kScanCycleStart before a port's first rate
    int scanResult = 0;  // -1 the operator quit, 0 no radio, 1 the radio answered
    int foundPort = 0;
    int foundBaud = 0;
    std::string probeReply;  // bytes read after the last "FA;" (up to 255)
    // 0 none, 1 the panel's own file, 2 "brenox.cfg", 3 "quimel.cfg".
    int configKind = 0;
    // The exact name the configuration was read from; it is written back
    // under the same name.
    std::string configName;
    int configFile = 0;  // text file handle, 0 while not open
    // Lines 1..19 of the old file (index 0 unused), each at most 254 characters.
    std::array<std::string, kConfigLineCount + 1> configLines;
    std::string lineText;
};

// Configuration files looked for, in this order; the last one that exists is used.
struct ConfigCandidate {
    const char* name;
    int kind;
};
inline constexpr std::array<ConfigCandidate, 4> kConfigCandidates = {{
    {"vor-lin.cfg", 1},
    {"vorlin.cfg", 1},
    {"brenox.cfg", 2},
    {"quimel.cfg", 3},
}};

// Plays one prompt of the finder's prompt folder, in the foreground.
void sayPrompt(FinderState& f, std::string_view name);

// Tries ports 1..256 at the eight rates; leaves scanResult, foundPort and
// foundBaud. A "q" typed in the console stops it with scanResult -1.
void scanPorts(FinderState& f);

// Asks the open port scanPort for the VFO A frequency; sets scanResult to 1
// when "FA" occurs anywhere in what comes back.
void probeRadio(FinderState& f);

// Speaks the result and, when the radio answered, rewrites lines 1 and 2 of
// the configuration file with the port and rate, keeping the old lines 3..19.
void updateConfiguration(FinderState& f);

// The whole pass: banner, scan, result, update, console released. Returns
// the program's exit code.
int runFinder(Platform& platform);

}  // namespace vorlin
