#pragma once
// The port finder: scans COM ports and baud rates for the radio and writes
// what it found into the panel's configuration file.
#include <array>
#include <string>

#include "core/text.h"
#include "platform/platform.h"

namespace vorlin {

// The speeds the K3, KX2 and KX3 offer, fastest first. Every port is tried
// at these before any port is tried at another speed, so a radio is found
// after four probes of each port before its own.
inline constexpr std::array<int, 4> kRadioRates = {38400, 19200, 9600, 4800};
// Speeds none of the radios offers, tried on every port after all of them
// were tried at the radios' speeds.
inline constexpr std::array<int, 4> kOtherRates = {115200, 57600, 2400, 1200};
// How long a probe waits for the radio's answer. The radios' programmer's
// reference: a radio typically answers within 10 ms, within about 100 ms at
// worst, band changes excepted (a probe causes none). The rest allows for a
// USB serial adapter (an FTDI chip holds a short answer up to its 16 ms
// latency timer), a busy host, and the bytes on the line: the query and the
// 14-byte answer take 42 ms at 4800 baud, 167 ms at 1200.
inline constexpr int kProbeAnswerMs = 300;
// A read may take 5 ms per byte it asks for (comOpen's read time-outs), and
// returns as soon as that many bytes have arrived.
inline constexpr int kReadMsPerByte = 5;
inline constexpr int kConfigLineCount = 19;
// Longest configuration line kept.
inline constexpr int kConfigLineLength = 254;

// The one record of the port finder, from start to end of its single pass.
struct FinderState {
    explicit FinderState(Platform& p) : platform(p) {}

    Platform& platform;
    Text promptFolder = "wave\\";
    int scanPort = 0;    // 1..256 while scanning
    int scanBaud = 0;    // the rate of the current probe
    int scanResult = 0;  // -1 the operator quit, 0 no radio, 1 the radio answered
    int foundPort = 0;
    int foundBaud = 0;
    std::string probeReply;  // bytes read after the last "FA;"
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

// Tries ports 1..256 at the radios' rates, then the ports that exist at the
// other rates; leaves scanResult, foundPort and foundBaud. A "q" typed in the
// console stops it with scanResult -1.
void scanPorts(FinderState& f);

// Asks the open port scanPort for the VFO A frequency and reads until a
// complete frequency answer has come or kProbeAnswerMs have passed; sets
// scanResult to 1 when one came, anywhere in what was read.
void probeRadio(FinderState& f);

// Speaks the result and, when the radio answered, rewrites lines 1 and 2 of
// the configuration file with the port and rate, keeping the old lines 3..19.
void updateConfiguration(FinderState& f);

// The whole pass: banner, scan, result, update, console released. Returns
// the program's exit code.
int runFinder(Platform& platform);

}  // namespace vorlin
