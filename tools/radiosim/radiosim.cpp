// radiosim: a simulated Elecraft K3, KX2 or KX3 on a pseudo-terminal, for
// trying the panel without a radio and for the end-to-end tests.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/version.h"
#include "sim_radio.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// These three flags are all the signal handlers below touch. Storing a volatile sig_atomic_t is
// among the few things a handler may do, so the log, the links and the pseudo-terminals are left
// to Simulator::loop(), which looks at the flags once a pass.
volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t silentBySignal = 0;
volatile sig_atomic_t unplugBySignal = 0;

void onStop(int) {
    stopRequested = 1;
}
void onSilent(int) {
    silentBySignal = 1;
}
// SIGUSR2 undoes SIGUSR1 by clearing the same flag, so several SIGUSR1 in a row need only one
// SIGUSR2. The flag is separate from the "silent" line fault: send() drops bytes when either is
// set, so clearing one does not end the other.
void onAnswer(int) {
    silentBySignal = 0;
}
// Only a request. loop() clears the flag after each look, also while the radio is already
// unplugged, so a second SIGALRM during that time is dropped and does not lengthen the pause.
void onUnplug(int) {
    unplugBySignal = 1;
}

// The text is printed with fputs, not as a format, so a percent sign in it would need no doubling.
// The defaults it names are written a second time in the code, most of them in Options and the 300
// and 30 ms delays in Simulator::send(), so a changed default has to be changed in both places.
const char* kUsage =
    "Usage: radiosim [options]\n"
    "A simulated Elecraft K3, KX2 or KX3 on a pseudo-terminal. It links\n"
    "DIR/dosdevices/comN to the radio's side, so a program started in DIR finds the\n"
    "radio on COM N, and answers the radio's CAT commands until it is stopped\n"
    "(Ctrl-C or SIGTERM), when it removes the links it made or puts back the\n"
    "links they replaced.\n"
    "\n"
    "Options:\n"
    "  --model K3|KX2|KX3     the radio (default KX3)\n"
    "  --dir DIR              folder that gets dosdevices/ (default: current folder)\n"
    "  --com N                COM port number of the radio (default 1)\n"
    "  --baud RATE            answer only while the port is set to RATE baud; bytes\n"
    "                         sent at any other rate are ignored (default: any rate)\n"
    "  --log FILE             write every command received, one a line (\";\" included);\n"
    "                         lines starting with \"#\" are notes (ignored bytes,\n"
    "                         faults, band changes, the transmit journal below,\n"
    "                         bytes still without their \";\" a second on)\n"
    "  --log-times            begin every log line with the time it was received:\n"
    "                         seconds of CLOCK_MONOTONIC with microseconds and a tab\n"
    "  --relay-com N          also make a null-modem cable for the pass-through port:\n"
    "                         DIR/dosdevices/comN is one end (the panel's)\n"
    "  --relay-client PATH    the other end of that cable, for a CAT program\n"
    "                         (default DIR/relay-client)\n"
    "  --freq HZ              start frequency of both VFOs (default 14074000)\n"
    "  --smeter N             S-meter reading \"BGnn\" (default 5)\n"
    "  --swr N                SWR reading of every transmission, times ten\n"
    "                         (default 13, that is 1.3)\n"
    "  --fault KIND           misbehave (may be given more than once):\n"
    "                           silent   read commands, never answer\n"
    "                           slow     answer after --delay-ms\n"
    "                           garbage  answer with line noise instead of the answer\n"
    "                           noise    send line noise before every answer\n"
    "                           split    send every answer in two parts, --delay-ms apart\n"
    "                           cut      send only the first half of every answer (no \";\")\n"
    "                           hangup   after --hangup-after commands, drop the line\n"
    "                                    (the port hangs up) and end\n"
    "  --delay-ms N           delay for slow and split (default 300 and 30)\n"
    "  --fault-file FILE      faults that change while the radio runs: FILE holds\n"
    "                         fault words (silent slow garbage noise split cut,\n"
    "                         delay-ms=N), read again whenever it changes, in place\n"
    "                         of --fault and --delay-ms; a missing or empty file is\n"
    "                         a healthy line, a file with an unknown word is noted\n"
    "                         in the log and leaves the faults as they were\n"
    "  --hangup-after N       commands before the hang-up (default 20)\n"
    "  --unplug-after N       after N commands, unplug the radio as a USB cable is\n"
    "                         pulled: its pseudo-terminal closes (the port hangs up)\n"
    "                         and DIR/dosdevices/comN goes; --unplug-ms later a new\n"
    "                         pseudo-terminal is linked there (a new device node)\n"
    "  --unplug-ms N          how long the radio stays unplugged (default 3000)\n"
    "  --no-atu               the radio has no antenna tuner: OM shows \"-\" for it,\n"
    "                         menu 023 reads 000 and the ATU tune switch does nothing\n"
    "  --atu-tune-ms N        how long an ATU tune transmits before it stops by\n"
    "                         itself (default 1500)\n"
    "  --auto-info N          the radio's auto-info setting at power-up: 0, 1 or 2\n"
    "                         (AI0, AI1, AI2; default 0)\n"
    "  --knob-ms N            every N ms the operator turns the VFO A knob one 10 Hz\n"
    "                         step up, a front-panel event (default 0: never)\n"
    "  --amplifier            a KPA3 (K3) or KXPA100 (KX3, KX2) is fitted and\n"
    "                         enabled: OM shows its \"P\" and PC goes to 110 W\n"
    "                         (until a K22 PCnnn0; bypasses it); without it OM\n"
    "                         shows \"-\" there (the default)\n"
    "  --over-range KIND      a PC, SQ, AG or RG setting above its range: clamp\n"
    "                         takes the top, without an answer; refuse answers\n"
    "                         \"?;\" and keeps the old value (default clamp)\n"
    "  --band-change-ms N     how long a band change lasts; the commands received\n"
    "                         meanwhile wait for its end (default 500; 0: none)\n"
    "  --old-firmware         firmware before K3 5.66, KX2 2.92, KX3 2.93: SW\n"
    "                         answers \"?;\"\n"
    "  --cwt                  the CW tuning aid (CWT) is on at power-up\n"
    "  --switch-ms N          a switch's effect comes N ms after the press\n"
    "                         (default 0: at once); see Switches below\n"
    "  --fm-off               FM is switched off in the menu (K3 CONFIG:FM MODE,\n"
    "                         KX3 FM MODE): MD4 leaves the mode\n"
    "  --am-off               AM is switched off in the menu (KX3 and KX2 AM MODE):\n"
    "                         MD5 leaves the mode\n"
    "  --mode-off-answer KIND what MD4 or MD5 gets while its mode is switched off:\n"
    "                         refuse answers \"?;\", ignore answers nothing; the mode\n"
    "                         stays either way (default refuse; not documented)\n"
    "  --alt-order ORDER      the repeater offsets ALT steps through after simplex:\n"
    "                         plus-minus (+ then -, the K3 manual's order; the\n"
    "                         default) or minus-plus\n"
    "  --ds-no-nr-notch       a KX3 or KX2 whose DS icon byte (K31) never shows NR\n"
    "                         or notch (the reference documents that byte for the\n"
    "                         K3 only); the tuner and CWT bits stay\n"
    "  --atu-tx-delay-ms N    an ATU tap keys its carrier N ms after the tap\n"
    "                         (default 0: at once); IF and TQ show receive until\n"
    "                         then, and RX, TX or a tap of XMIT, TUNE or ATU tune\n"
    "                         meanwhile calls the tune off (chosen)\n"
    "  --tx-linger-ms N       after RX ends a carrier, IF's TX flag and TQ stay at\n"
    "                         transmit N ms more, as a radio still stopping\n"
    "                         (default 0); nothing is keyed meanwhile, so a TUNE\n"
    "                         hold then starts a new carrier\n"
    "  --help                 this text\n"
    "  --version              print the version and end\n"
    "\n"
    "The radio follows the maker's programmer's reference; where the reference\n"
    "is silent, the choice made here is marked (chosen).\n"
    "  Switches (SWT = tap, SWH = hold), each model its own:\n"
    "               K3     KX3    KX2\n"
    "    XMIT       SWT16  SWT16  SWT16  keys the transmitter (TX)\n"
    "    TUNE       SWH16  SWH16  SWH16  a carrier until XMIT, TUNE, ATU tune or RX\n"
    "    ATU tune   SWT19  SWT44  SWT20  transmits --atu-tune-ms, then stops itself\n"
    "    ATU mode   SWH19  -      -      tuner automatic (MP 002) or bypassed (001)\n"
    "    NR         SWT34  SWH19  SWH19\n"
    "    notch      SWT32  SWH20  SWH27  (KX2 in CW: audio peak filter)\n"
    "    spot       SWT42  SWT28  -\n"
    "    ALT        SWH17  SWH14  -      steps the repeater offset: simplex, +, -\n"
    "                                    (--alt-order; in every mode: chosen)\n"
    "    SPLIT      SWH13  SWH25  SWH18  toggles split (IF character 33)\n"
    "    CWT        SWT40  SWH28  -      the CW tuning aid on and off (KX2: a menu)\n"
    "  With --switch-ms, NR, notch, ALT, SPLIT, ATU mode and CWT take effect that\n"
    "  long after the press, and DS, IC, IF and FT show it only then; XMIT, TUNE\n"
    "  and ATU tune start or end their carrier at once (chosen).\n"
    "  Other switches of the model's table are taken and change nothing here. A\n"
    "  switch the model does not have answers \"?;\" (chosen) and leaves a note in\n"
    "  the log. An ATU tap tunes only with the tuner in AUTO (menu 023 at 002; the\n"
    "  K3 manual); bypassed (001) or at any other value it does nothing (on the KX\n"
    "  radios, and for values past 002: chosen) and leaves a note in the log.\n"
    "  Carriers: RX ends any carrier, TUNE and an ATU tune included. While one is\n"
    "  on, XMIT, TUNE and ATU tune end it (chosen); \"?;\" answers MN and MP, MD,\n"
    "  DT, FT and FR settings and every other switch (chosen: the reference says\n"
    "  only that a busy radio answers \"?;\"); queries (FA, IF, SW, BG, TQ...) and\n"
    "  other settings keep working. IF character 29 is 1 while a carrier is on\n"
    "  (and --tx-linger-ms after RX), and TQ answers TQ1; then, otherwise TQ0;.\n"
    "  SW reads the carrier on now or the last one (SW010 before the first: chosen);\n"
    "  with --old-firmware it answers \"?;\".\n"
    "  Menus: MP answers only on the entries the model lets MP reach: K3 007 and\n"
    "  023, KX3 007, 018, 021, 023 and 126, KX2 023 and 126; others answer \"?;\".\n"
    "  MN selects any number (chosen) and MN255 leaves the menu. MP sets are not\n"
    "  range checked. 007 is RPT OFS in 20 kHz units (030, 600 kHz, at power-up);\n"
    "  023 the tuner: 000 none, 001 bypass, 002 AUTO. 018 (FM MODE) and 126 (AM\n"
    "  MODE) are bit fields: FM is on while bit 7 (128) is set, AM while bit 6\n"
    "  (64) is; MP sets only that bit and reads only it.\n"
    "  Modes: the KX2 has no FM (MD4 answers \"?;\"). With FM or AM switched off in\n"
    "  the menu (--fm-off, --am-off, or MP on 018 or 126), MD4 or MD5 leaves the\n"
    "  mode as it was, answered as --mode-off-answer says, with a note in the log.\n"
    "  Split: FT1 enters split; FT0 and any FR setting leave it (IF character 33\n"
    "  shows it). While VFO B is on another band than VFO A, split is N/A: FT1\n"
    "  and the SPLIT switch change nothing, answer nothing and leave a note\n"
    "  # split N/A: VFO B on 40 m, VFO A on 20 m\n"
    "  RO sets the RIT/XIT offset in hertz (IF 19-23).\n"
    "  K3: BG answers BGnnR; in receive and BGnnT; while transmitting. With CWT\n"
    "  on, in CW (MD3, MD7) in receive it is the tuning aid, 00-09, and reads\n"
    "  BG05R;, a signal centred (chosen). DS's last byte (with K31) has 8 while\n"
    "  CWT is on. Power bars read 110 W as full scale, amplifier or not (chosen).\n"
    "  Power (PC, watts): with the amplifier 0-110; without it K3 0-12, KX3 and\n"
    "  KX2 0-12 on 80-20 m and 0-15 on 160 m and 15-6 m, 0-12 on 17 m (chosen),\n"
    "  on VFO A's band. A band change lowers a level above the new band's top to\n"
    "  that top. What the radio does with a level above its range is not\n"
    "  documented: --over-range. SQ 0-29, AG 0-255, RG 0-250 likewise.\n"
    "  K2 and K3 levels: one state of the radio, whoever on the port set it.\n"
    "  K22 and K23 (the K2 extensions): PC answers PCnnnx;, x 1 with the 100 W\n"
    "  stage in line and nnn in watts, x 0 with it bypassed and nnn in tenths\n"
    "  of a watt (up to the band's top, 15.0 W where it is 15); NB answers\n"
    "  NBn0;; IF character 34 is 1 in the frame AI1 sends for a band change.\n"
    "  PCnnnx; is taken at every level (chosen): x 1 puts the stage in line\n"
    "  with nnn in watts, x 0 bypasses it with nnn in tenths; a radio without\n"
    "  the amplifier keeps the stage out. Below K22, PC answers whole watts (a\n"
    "  level set in tenths to the nearest watt: chosen). K21 and K23: MD and IF\n"
    "  report DATA as LSB (1) and DATA-REV as USB (2). K31: IF character 35 is\n"
    "  the data sub-mode in DATA, and DS's last byte has the K3 icons.\n"
    "  Bands: an FA set into another amateur band, or a BN set (BN00-BN10, 160 m\n"
    "  to 6 m) to another band, changes band; a frequency between bands belongs\n"
    "  to the nearest (chosen). FB moves only VFO B and never changes band (the\n"
    "  VFOs are not linked here). BN goes to VFO A's last frequency on that band,\n"
    "  or the band's lower edge before it has been there (chosen). A band change\n"
    "  brings VFO B back to its last frequency on the new band, or to VFO A's\n"
    "  there before it has been there (chosen); with AI2 it sends FA then FB. For\n"
    "  --band-change-ms after it, every command waits (the reference: all command\n"
    "  handling is deferred); then they are handled in the order received and\n"
    "  answered in that order, after the frames the change caused. The log shows\n"
    "  each command when it arrives and the change as\n"
    "  # band change: 500 ms, 20 m to 40 m\n"
    "  Auto-info: AI1 sends an IF frame on frequency and mode events (FA, FB, MD,\n"
    "  FT, FR, RO, RC, RT, XT, the split switch, the knob), those the computer's\n"
    "  commands cause included, and one when AI1 is set; while the knob turns it\n"
    "  holds IF back until VFO A has rested 200 ms (the reference gives no time:\n"
    "  chosen). AI2 sends the matching frame (FA, FB, MD; IF for split and\n"
    "  RIT/XIT), the computer's commands included (chosen). Frames go out between\n"
    "  answers, never inside one; AI0 stops them at once, frames not yet sent too.\n"
    "\n"
    "The log's transmit journal: every carrier (KIND is TX, TUNE or ATU) as notes\n"
    "  # carrier on: KIND, started by CMD;\n"
    "  # carrier off: KIND, ended by CMD;\n"
    "  # carrier off: ATU, ended by itself\n"
    "  # carrier off: KIND, radiosim stopped\n"
    "written as they happen, also while no command arrives; with --atu-tx-delay-ms\n"
    "the ATU carrier's \"on\" comes when it keys, not with its tap, and a tune\n"
    "called off before it keyed is noted as\n"
    "  # ATU tune called off before it transmitted, by CMD;\n"
    "\n"
    "While it runs: SIGUSR1 makes the radio silent, SIGUSR2 makes it answer again\n"
    "(kill -USR1 PID), to try a lost link; SIGALRM unplugs it for --unplug-ms\n"
    "(kill -ALRM PID), to try a lost port.\n"
    "\n"
    "Example, to try the panel without a radio (in the panel's working folder):\n"
    "  radiosim --model KX3 --com 1 &\n"
    "  vorlin\n";

// What the command line asked for, filled by parseOptions() and copied into the Simulator. Several
// zeros mean "off": baud 0 answers at any rate, relayCom 0 makes no cable, unplugAfter 0 never
// unplugs. COM numbers have been checked against 1 to 256 by the time parseOptions() returns.
struct Options {
    radiosim::Model model = radiosim::Model::KX3;
    fs::path dir = ".";
    int com = 1;
    long baud = 0;
    std::string logPath;
    bool logTimes = false;
    int relayCom = 0;
    std::string relayClient;
    long freq = 14074000;
    int sMeter = 5;
    int swr = 13;
    radiosim::LineFaults faults;  // --fault and --delay-ms
    // Kept apart from faults because it is no word of a fault file: it ends the simulator instead
    // of changing how bytes are sent, and faultWords() does not list it.
    bool hangup = false;
    std::string faultFile;
    int hangupAfter = 20;
    int unplugAfter = 0;
    int unplugMs = 3000;
    bool noAtu = false;
    int atuTuneMs = 1500;
    int autoInfo = 0;
    int knobMs = 0;
    bool amplifier = false;
    radiosim::OverRange overRange = radiosim::OverRange::Clamp;
    int bandChangeMs = 500;
    bool oldFirmware = false;
    bool cwt = false;
    int switchMs = 0;
    bool fmOff = false;
    bool amOff = false;
    radiosim::ModeOffAnswer modeOffAnswer = radiosim::ModeOffAnswer::Refuse;
    bool altMinusFirst = false;
    bool dsNoNrNotch = false;
    int atuTxDelayMs = 0;
    int txLingerMs = 0;
};

// The faults as the words a fault file holds.
std::string faultWords(const radiosim::LineFaults& f) {
    // Builds the words in the order of the table, with one space between them and none at the
    // ends. Slow and noise with a delay of 50 give "slow noise delay-ms=50"; no fault and no delay
    // give an empty string, which readFaultFile() writes as "none". parseOptions() feeds the
    // result back to parseLineFaults(), so each name must stay a word that function knows.
    std::string words;
    const std::pair<bool, const char*> named[] = {{f.silent, "silent"},   {f.slow, "slow"},
                                                  {f.garbage, "garbage"}, {f.noise, "noise"},
                                                  {f.split, "split"},     {f.cut, "cut"}};
    for (const auto& [on, name] : named) {
        if (on) {
            words += words.empty() ? "" : " ";
            words += name;
        }
    }
    // A negative delayMs means that no delay was given, and send() then takes its own default for
    // slow or split. A delay of 0 is a real value and is written out.
    if (f.delayMs >= 0) {
        words += (words.empty() ? "delay-ms=" : " delay-ms=") + std::to_string(f.delayMs);
    }
    return words;
}

// It never returns, and the callers count on that: they go on after the call as if the value were
// good, with no return or else of their own. Exit code 2 sets a wrong command line apart from a
// failure while starting or running, which gives 1.
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "radiosim: %s\n(radiosim --help lists the options)\n", message.c_str());
    std::exit(2);
}

long numberArgument(const std::string& option, const char* text) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for this call's.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // The four tests catch, in order, a number too large for long, text with no digits at all (the
    // empty string too), digits followed by something else such as "12x", and a negative number.
    // Zero passes, since several options use it for "off".
    if (errno != 0 || end == text || *end != '\0' || value < 0) {
        usageError(option + " wants a whole number, not \"" + text + "\"");
    }
    return value;
}

// Walks the arguments once, left to right. Switches without a value are dealt with first and
// continue; whatever is left must have a value, either after "=" or as the next argument. Checks
// that involve two options wait until the loop is over, so the order on the command line does not
// matter to them.
Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Splits at the first "=", so "--log=a=b" gives the option --log and the value "a=b". An
        // argument that does not begin with "--" is left whole.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (arg == "--version") {
            std::printf("radiosim %s\n", VORLIN_VERSION);
            std::exit(0);
        }
        // The switches match only without a value. "--log-times=1" passes all of these tests, goes
        // down the chain of options with values and ends as an unknown option, instead of having
        // its value silently ignored.
        if (arg == "--log-times" && !hasValue) {
            o.logTimes = true;
            continue;
        }
        if (arg == "--no-atu" && !hasValue) {
            o.noAtu = true;
            continue;
        }
        if (arg == "--amplifier" && !hasValue) {
            o.amplifier = true;
            continue;
        }
        if (arg == "--old-firmware" && !hasValue) {
            o.oldFirmware = true;
            continue;
        }
        if (arg == "--cwt" && !hasValue) {
            o.cwt = true;
            continue;
        }
        if (arg == "--fm-off" && !hasValue) {
            o.fmOff = true;
            continue;
        }
        if (arg == "--am-off" && !hasValue) {
            o.amOff = true;
            continue;
        }
        if (arg == "--ds-no-nr-notch" && !hasValue) {
            o.dsNoNrNotch = true;
            continue;
        }
        if (!hasValue) {
            // At this point the name has not been looked up, so a last argument that is misspelt
            // and one that lacks its value look the same; the message therefore names both causes.
            if (i + 1 >= argc) {
                usageError("unknown option or missing value: " + arg);
            }
            value = argv[++i];
        }
        const char* v = value.c_str();
        if (arg == "--model") {
            if (!radiosim::parseModel(value, o.model)) {
                usageError("--model is K3, KX2 or KX3, not \"" + value + "\"");
            }
        } else if (arg == "--dir") {
            o.dir = value;
        } else if (arg == "--com") {
            o.com = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--baud") {
            o.baud = numberArgument(arg, v);
        } else if (arg == "--log") {
            o.logPath = value;
        } else if (arg == "--relay-com") {
            o.relayCom = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--relay-client") {
            o.relayClient = value;
        } else if (arg == "--freq") {
            o.freq = numberArgument(arg, v);
        } else if (arg == "--smeter") {
            o.sMeter = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--swr") {
            o.swr = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--delay-ms") {
            o.faults.delayMs = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--hangup-after") {
            o.hangupAfter = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--unplug-after") {
            o.unplugAfter = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--unplug-ms") {
            o.unplugMs = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--atu-tune-ms") {
            o.atuTuneMs = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--auto-info") {
            o.autoInfo = static_cast<int>(numberArgument(arg, v));
            if (o.autoInfo > 2) {
                usageError("--auto-info is 0, 1 or 2, not \"" + value + "\"");
            }
        } else if (arg == "--knob-ms") {
            o.knobMs = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--over-range") {
            if (value == "clamp") {
                o.overRange = radiosim::OverRange::Clamp;
            } else if (value == "refuse") {
                o.overRange = radiosim::OverRange::Refuse;
            } else {
                usageError("--over-range is clamp or refuse, not \"" + value + "\"");
            }
        } else if (arg == "--band-change-ms") {
            o.bandChangeMs = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--switch-ms") {
            o.switchMs = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--mode-off-answer") {
            if (value == "refuse") {
                o.modeOffAnswer = radiosim::ModeOffAnswer::Refuse;
            } else if (value == "ignore") {
                o.modeOffAnswer = radiosim::ModeOffAnswer::Ignore;
            } else {
                usageError("--mode-off-answer is refuse or ignore, not \"" + value + "\"");
            }
        } else if (arg == "--alt-order") {
            if (value == "plus-minus") {
                o.altMinusFirst = false;
            } else if (value == "minus-plus") {
                o.altMinusFirst = true;
            } else {
                usageError("--alt-order is plus-minus or minus-plus, not \"" + value + "\"");
            }
        } else if (arg == "--atu-tx-delay-ms") {
            o.atuTxDelayMs = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--tx-linger-ms") {
            o.txLingerMs = static_cast<int>(numberArgument(arg, v));
        } else if (arg == "--fault") {
            // The delay is saved here and put back below, so --fault leaves alone whatever
            // --delay-ms set, in whichever order the two are given.
            const int delayMs = o.faults.delayMs;
            if (value == "hangup") {
                o.hangup = true;
            } else if (value.find("delay-ms") != std::string::npos ||
                       !radiosim::parseLineFaults(value + " " + faultWords(o.faults), o.faults)) {
                usageError("unknown fault \"" + value + "\"");
            }
            o.faults.delayMs = delayMs;
        } else if (arg == "--fault-file") {
            o.faultFile = value;
        } else {
            usageError("unknown option " + arg);
        }
    }
    // relayCom may be 0, which is "no cable"; com may not. Since com is at least 1 from here on,
    // the next test cannot mistake a missing cable for a clash of the two numbers.
    if (o.com < 1 || o.com > 256 || o.relayCom < 0 || o.relayCom > 256) {
        usageError("COM port numbers are 1 to 256");
    }
    if (o.relayCom == o.com) {
        usageError("--relay-com must differ from --com");
    }
    // The default is worked out after the loop because it depends on --dir, which may come after
    // --relay-com on the command line.
    if (o.relayCom > 0 && o.relayClient.empty()) {
        o.relayClient = (o.dir / "relay-client").string();
    }
    return o;
}

// One pseudo-terminal: the master stays with the simulator; the slave is
// held open too, in raw mode, so that the line does not echo before the
// program opens it and the master never sees a hang-up between programs.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string slavePath;

    bool open() {
        // O_NOCTTY, here and for the slave below, keeps the pseudo-terminal from becoming the
        // simulator's controlling terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            return false;
        }
        const char* name = ptsname(master);
        if (name == nullptr) {
            return false;
        }
        // ptsname returns a buffer of its own that the next call may overwrite, and up to three
        // pseudo-terminals are opened, so the name is copied at once.
        slavePath = name;
        slave = ::open(name, O_RDWR | O_NOCTTY);
        if (slave < 0) {
            return false;
        }
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        tcsetattr(slave, TCSANOW, &t);
        // Nothing in the loop may block on one line: a read with nothing there returns at once,
        // and a write to a line that nobody empties fails instead of stopping the radio's clock
        // and the other lines.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        return true;
    }
    // May be called on a Pty that was never opened or is already closed. The -1 it leaves matters
    // beyond that: poll() passes over negative descriptors, so loop() can keep the radio's entry
    // in its array while the radio is unplugged.
    void close() {
        if (master >= 0) {
            ::close(master);
        }
        if (slave >= 0) {
            ::close(slave);
        }
        master = slave = -1;
    }
};

// termios speeds are codes and need not equal the rate, hence the table. A rate that is not listed
// gives 0, the same as a failed query in currentBaud(). --baud is compared only when it is above
// 0, so 0 never matches and such bytes are logged as ignored at 0 baud.
long baudOf(speed_t speed) {
    static const std::pair<speed_t, long> table[] = {
        {B300, 300},     {B600, 600},     {B1200, 1200},   {B2400, 2400},     {B4800, 4800},    {B9600, 9600},
        {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
    for (const auto& [code, rate] : table) {
        if (code == speed) {
            return rate;
        }
    }
    return 0;
}

// The rate the program on the other side set: the master reports the
// slave's line settings.
long currentBaud(int master) {
    termios t{};
    if (tcgetattr(master, &t) != 0) {
        return 0;
    }
    return baudOf(cfgetospeed(&t));
}

// Keeps the symbolic links that lead a program to the pseudo-terminals, and remembers for each one
// where it pointed before. make() records an entry, unplug() and replug() take the link away and
// bring it back under the same entry, and removeAll() restores the folder. A link that someone
// else has redirected meanwhile is left as it is.
class Links {
public:
    // Points `link` at `target` in one rename. A link that was there (say
    // dosdevices/com1 to a real USB adapter) is put back when the simulator
    // ends; a file or folder of that name is left alone and refused.
    bool make(const fs::path& link, const std::string& target) {
        std::error_code ec;
        // An error in making the folder is not looked at here: it shows up again when the link
        // cannot be created below, and is reported there.
        if (!link.parent_path().empty()) {
            fs::create_directories(link.parent_path(), ec);
        }
        std::string previous;
        // symlink_status looks at the link itself and does not follow it. A link to a device that
        // is gone is therefore still seen as a link, and can be replaced or remembered.
        const fs::file_status status = fs::symlink_status(link, ec);
        if (fs::is_symlink(status)) {
            previous = fs::read_symlink(link, ec).string();
            // A link into /dev/pts is what an earlier simulator left behind.
            if (previous.rfind("/dev/pts/", 0) == 0) {
                previous.clear();
            }
        } else if (fs::exists(status)) {
            std::fprintf(stderr, "radiosim: %s exists and is not a link; not replacing it\n", link.c_str());
            return false;
        }
        // The new link is made under a name next to the real one and then renamed over it. A
        // rename within a folder is one step, so a program that looks up the COM port finds the
        // old link or the new one, never nothing. The process number keeps two simulators in one
        // folder from using the same temporary name.
        fs::path temporary = link;
        temporary += ".radiosim-" + std::to_string(getpid());
        // creating a link fails if the name is taken, so a leftover of an interrupted run that had
        // the same process number is cleared away first. If there is none, the remove does
        // nothing.
        fs::remove(temporary, ec);
        ec.clear();
        fs::create_symlink(target, temporary, ec);
        if (ec) {
            std::fprintf(stderr, "radiosim: cannot make %s: %s\n", link.c_str(), ec.message().c_str());
            return false;
        }
        fs::rename(temporary, link, ec);
        if (ec) {
            std::fprintf(stderr, "radiosim: cannot make %s: %s\n", link.c_str(), ec.message().c_str());
            fs::remove(temporary, ec);
            return false;
        }
        // Recorded only once the link is in place, so removeAll() never touches a name this
        // simulator failed to take.
        made_.push_back({link, target, previous});
        return true;
    }
    // Removes `link` while it points where this simulator put it: the device
    // is gone. What it replaced is still put back at the end.
    void unplug(const fs::path& link) {
        // The entry stays in made_ when the link goes. replug() needs it to find the link again,
        // and removeAll() needs its previous target if the simulator ends while the radio is
        // unplugged.
        for (const auto& made : made_) {
            std::error_code ec;
            if (made.link == link && fs::is_symlink(link, ec) && fs::read_symlink(link, ec) == made.target) {
                fs::remove(link, ec);
            }
        }
    }
    // Links an unplugged `link` to its new device.
    bool replug(const fs::path& link, const std::string& target) {
        for (auto& made : made_) {
            if (made.link != link) {
                continue;
            }
            std::error_code ec;
            fs::path temporary = link;
            temporary += ".radiosim-" + std::to_string(getpid());
            fs::remove(temporary, ec);
            ec.clear();
            fs::create_symlink(target, temporary, ec);
            if (!ec) {
                fs::rename(temporary, link, ec);
            }
            if (ec) {
                std::fprintf(stderr, "radiosim: cannot make %s: %s\n", link.c_str(), ec.message().c_str());
                fs::remove(temporary, ec);
                return false;
            }
            // The target must follow the new device: unplug() and removeAll() act only on a link
            // that still points at the recorded target, and would otherwise take this one for
            // somebody else's.
            made.target = target;
            return true;
        }
        return false;
    }
    // Removes the links that still point where this simulator put them, or
    // puts back the links they replaced (also when it ends unplugged).
    void removeAll() {
        for (const auto& made : made_) {
            std::error_code ec;
            const bool gone = !fs::exists(fs::symlink_status(made.link, ec));
            // The link is passed over unless it is ours to change. Still pointing at our target:
            // handled. Gone, but with something to put back: handled, as after an unplug. Gone
            // with nothing to put back, replaced by a file, or pointing elsewhere: skipped.
            if (!(gone && !made.previous.empty()) &&
                (!fs::is_symlink(made.link, ec) || fs::read_symlink(made.link, ec) != made.target)) {
                continue;
            }
            if (made.previous.empty()) {
                fs::remove(made.link, ec);
                continue;
            }
            // Putting the old link back also goes through a temporary name and a rename, so a COM
            // port that pointed to a real adapter changes over without a moment in which the name
            // is missing.
            fs::path temporary = made.link;
            temporary += ".radiosim-" + std::to_string(getpid());
            fs::remove(temporary, ec);
            ec.clear();
            fs::create_symlink(made.previous, temporary, ec);
            if (!ec) {
                fs::rename(temporary, made.link, ec);
            }
        }
        made_.clear();
    }

private:
    // One link made: target is where it points now and what the ownership tests compare with;
    // previous is what it replaced, empty when there was nothing or only a link into /dev/pts.
    struct Made {
        fs::path link;
        std::string target;
        std::string previous;
    };
    std::vector<Made> made_;
};

// Bytes waiting for their moment on the radio's line. The queue is served strictly from the front,
// so due is the earliest time for an entry, not a promise: an entry due sooner still waits for the
// ones ahead of it.
struct Pending {
    Clock::time_point due;
    std::string bytes;
    bool unasked;     // an auto-info frame, not the answer to a command
    bool secondHalf;  // the rest of bytes sent in two parts (--fault split)
};

// Turns the options into the radio's own setup, with milliseconds made into durations and --no-atu
// turned round into tunerFitted. main() checks the result against the model and the Simulator
// builds its radio from it, so both see the same setup. A new option that concerns the radio has
// to be carried over here to have any effect.
radiosim::RadioSetup setupOf(const Options& o) {
    radiosim::RadioSetup setup;
    setup.tunerFitted = !o.noAtu;
    setup.atuTuneTime = std::chrono::milliseconds(o.atuTuneMs);
    setup.autoInfo = o.autoInfo;
    setup.knobStep = std::chrono::milliseconds(o.knobMs);
    setup.amplifierFitted = o.amplifier;
    setup.overRange = o.overRange;
    setup.bandChangeTime = std::chrono::milliseconds(o.bandChangeMs);
    setup.oldFirmware = o.oldFirmware;
    setup.cwtOn = o.cwt;
    setup.switchTime = std::chrono::milliseconds(o.switchMs);
    setup.fmOff = o.fmOff;
    setup.amOff = o.amOff;
    setup.modeOffAnswer = o.modeOffAnswer;
    setup.altMinusFirst = o.altMinusFirst;
    setup.dsWithoutNrNotch = o.dsNoNrNotch;
    setup.atuTxDelay = std::chrono::milliseconds(o.atuTxDelayMs);
    setup.txLinger = std::chrono::milliseconds(o.txLingerMs);
    return setup;
}

// Joins the simulated radio to the outside. Bytes read from the pseudo-terminal are cut into
// commands at ";", handed to radio_, and the replies go through send(), which applies the line
// faults, into queue_, from which flushDue() writes them. It all runs in one thread driven by
// loop(), so no member needs a lock. run() is meant to be called once: it opens everything and
// takes it all down again.
class Simulator {
public:
    Simulator(const Options& options)
        : o_(options), radio_(options.model, setupOf(options), Clock::now()), faults_(options.faults) {
        radio_.state().vfoA = o_.freq;
        radio_.state().vfoB = o_.freq;
        radio_.state().sMeter = o_.sMeter;
        radio_.state().swr = o_.swr;
    }

    int run() {
        if (!o_.logPath.empty()) {
            // Opened for appending, so a log from an earlier run is kept and this run's lines
            // follow it.
            log_ = std::fopen(o_.logPath.c_str(), "a");
            if (log_ == nullptr) {
                std::fprintf(stderr, "radiosim: cannot write the log %s: %s\n", o_.logPath.c_str(),
                             std::strerror(errno));
                return 1;
            }
        }
        if (!radioPty_.open()) {
            std::fprintf(stderr, "radiosim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
            return 1;
        }
        if (o_.relayCom > 0) {
            if (!panelEnd_.open() || !clientEnd_.open()) {
                std::fprintf(stderr, "radiosim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
                return 1;
            }
            if (!links_.make(o_.relayClient, clientEnd_.slavePath) ||
                !links_.make(comLink(o_.relayCom), panelEnd_.slavePath)) {
                // The first of the two links may have been made before the second failed;
                // removeAll() undoes it and skips the one that never got an entry.
                links_.removeAll();
                return 1;
            }
        }
        // The radio's own link last: its appearance means the simulator is ready.
        if (!links_.make(comLink(o_.com), radioPty_.slavePath)) {
            links_.removeAll();
            return 1;
        }
        std::printf("radiosim: %s on COM%d (%s -> %s)", radiosim::modelName(o_.model), o_.com,
                    comLink(o_.com).c_str(), radioPty_.slavePath.c_str());
        if (o_.baud > 0) {
            std::printf(", answering at %ld baud only", o_.baud);
        }
        std::printf("\n");
        if (o_.relayCom > 0) {
            std::printf("radiosim: pass-through cable COM%d (%s) <-> %s\n", o_.relayCom,
                        comLink(o_.relayCom).c_str(), o_.relayClient.c_str());
        }
        // When stdout is a pipe or a file it is buffered in blocks, and without the flush a script
        // waiting for these lines would not see them while the simulator runs.
        std::fflush(stdout);

        int result = loop();
        // The order matters from here on. stop() comes first, so that a carrier still on can be
        // ended in the journal, and writeNotes() carries that note to the log before the log is
        // closed. The links go before the pseudo-terminals they point to, so no name is left
        // leading to a closed device.
        radio_.stop();
        writeNotes();
        links_.removeAll();
        radioPty_.close();
        panelEnd_.close();
        clientEnd_.close();
        if (log_ != nullptr) {
            std::fclose(log_);
        }
        return result;
    }

private:
    fs::path comLink(int n) const { return o_.dir / "dosdevices" / ("com" + std::to_string(n)); }

    void note(const std::string& line) {
        if (log_ != nullptr) {
            if (o_.logTimes) {
                // The same clock as other programs' CLOCK_MONOTONIC, to time a key
                // press to the first byte at the radio.
                timespec now{};
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                // Nanoseconds are cut to microseconds and padded to six digits: 5123456 ns becomes
                // 005123. Without the padding it would read as .5123, about half a second instead
                // of five milliseconds.
                std::fprintf(log_, "%lld.%06ld\t", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
            }
            std::fprintf(log_, "%s\n", line.c_str());
            // Flushed line by line, so that a test that follows the log sees a command as soon as
            // it is noted, and a simulator that is killed loses nothing already written.
            std::fflush(log_);
        }
    }

    static std::string printable(const std::string& bytes) {
        std::string out;
        // The loop variable is unsigned on purpose. With a signed char a byte such as 0xff would
        // be widened to a negative int and printed with eight hex digits instead of \xff. Line
        // ends are escaped too, so one note stays one line of the log.
        for (unsigned char c : bytes) {
            if (c >= 32 && c < 127) {
                out += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            }
        }
        return out;
    }

    std::string lineNoise(size_t length) {
        std::uniform_int_distribution<int> byte(0, 255);
        std::string junk;
        // Draws bytes until enough of them are not ";". That character ends a message on this
        // line, so noise holding one would split into several messages; left out, the noise runs
        // into whatever follows it. The generator has a fixed seed, so the same sequence of calls
        // gives the same noise in each run.
        while (junk.size() < length) {
            char c = static_cast<char>(byte(random_));
            if (c != ';') {
                junk += c;
            }
        }
        return junk;
    }

    // The radio's notes (the transmit journal, switches it lacks) into the log.
    void writeNotes() {
        // takeNotes() is called after every step that lets the radio act, so that a note stands in
        // the log next to the command or the moment that caused it.
        for (const std::string& line : radio_.takeNotes()) {
            note("# " + line);
        }
    }

    // Queues bytes for the line as the faults make the radio send them. Bytes
    // go out in the order queued, so an unasked frame never lands inside an
    // answer, not even one sent in two parts.
    void send(std::string bytes, bool unasked) {
        // While the radio is silent or unplugged the bytes are dropped, not saved up: answering
        // again does not bring old answers. The commands themselves are still logged and handled
        // by answer(), so a silent radio goes on changing its state.
        if (bytes.empty() || faults_.silent || silentBySignal || replugAt_) {
            return;
        }
        // The faults can be combined and are applied in this order. With the 14 bytes of
        // "FA00014074000;", cut leaves the 7 of "FA00014"; garbage then puts 7 bytes of noise in
        // their place; noise puts 3 more in front, giving 10. At least one byte is left by the
        // cut.
        if (faults_.cut) {
            bytes.resize(std::max<size_t>(1, bytes.size() / 2));
        }
        if (faults_.garbage) {
            bytes = lineNoise(bytes.size());
        }
        if (faults_.noise) {
            bytes = lineNoise(3) + bytes;
        }
        Clock::time_point due = Clock::now();
        if (faults_.slow) {
            due += std::chrono::milliseconds(faults_.delayMs >= 0 ? faults_.delayMs : 300);
        }
        // The second part is timed from the first, so with slow as well the delays add up: with no
        // delay given the parts go out after 300 and 330 ms, with --delay-ms 100 after 100 and 200
        // ms. "FA00014074000;" is sent as "FA00014" and "074000;". A single byte cannot be divided
        // and goes out whole.
        if (faults_.split && bytes.size() > 1) {
            size_t half = bytes.size() / 2;
            queue_.push_back({due, bytes.substr(0, half), unasked, false});
            queue_.push_back({due + std::chrono::milliseconds(faults_.delayMs >= 0 ? faults_.delayMs : 30),
                              bytes.substr(half), unasked, true});
        } else {
            queue_.push_back({due, bytes, unasked, false});
        }
    }

    // What the radio did by itself (an ATU tune ending, the knob turning, a
    // band change ending) up to now, and the bytes that go with it.
    void advanceRadio() {
        // The three calls belong together and in this order: tick() brings the radio up to the
        // present, then its notes are logged and its frames queued.
        radio_.tick(Clock::now());
        writeNotes();
        sendOutput();
    }

    // Auto-info frames and the answers of commands that waited for a band
    // change, in the radio's order.
    void sendOutput() {
        if (radio_.state().autoInfo == 0) {
            // AI0 stops auto-info at once: frames still waiting are dropped,
            // but the rest of one already half sent goes out whole.
            const Pending* halfSent =
                !queue_.empty() && queue_.front().secondHalf ? &queue_.front() : nullptr;
            std::erase_if(queue_, [halfSent](const Pending& p) { return p.unasked && &p != halfSent; });
        }
        // The frames go through send() like any answer, so the line faults apply to them as well.
        // The unasked mark is carried along so that a later AI0 can tell them from answers.
        for (const radiosim::Sent& sent : radio_.takeOutput()) {
            send(sent.bytes, sent.unasked);
        }
    }

    void answer(const std::string& command) {
        if (command.empty()) {
            return;  // ";;" and the ";;;" that ends any partial command
        }
        // Logged before anything is done with it, so the log shows the commands that the hang-up
        // swallows or a silent radio leaves unanswered.
        note(command + ";");
        ++commandsSeen_;
        // With --hangup-after 20 the first 19 commands are handled as usual; the 20th is logged,
        // counted and never reaches the radio. Further commands in the same read meet the same
        // test and are only logged too. loop() ends the run on its next pass.
        if (o_.hangup && commandsSeen_ >= o_.hangupAfter) {
            hangupNow_ = true;
            return;
        }
        // Tested for equality, so it happens once: the count goes on after the radio is plugged in
        // again and does not match a second time. Unlike a hang-up, this command is still handled;
        // the unplugging waits for the next pass of loop().
        if (o_.unplugAfter > 0 && commandsSeen_ == o_.unplugAfter) {
            unplugNow_ = true;
        }
        // What fell due before this command goes out before its answer.
        const auto now = Clock::now();
        radio_.tick(now);
        writeNotes();
        sendOutput();
        std::string reply = radio_.handle(command, now);
        writeNotes();
        // The direct reply is queued before the frames the command caused, and queue order is the
        // order on the line. An empty reply queues nothing.
        send(reply, false);
        sendOutput();
    }

    void readRadio() {
        char buffer[512];
        ssize_t n = ::read(radioPty_.master, buffer, sizeof buffer);
        if (n <= 0) {
            return;
        }
        std::string bytes(buffer, static_cast<size_t>(n));
        if (o_.baud > 0) {
            // The rate is asked for at each read, because the program may change it while the port
            // is open. Until a program sets one it is the 9600 that Pty::open() chose.
            long rate = currentBaud(radioPty_.master);
            if (rate != o_.baud) {
                // At the wrong rate a real radio sees framing errors, not commands.
                note("# ignored at " + std::to_string(rate) + " baud: " + printable(bytes));
                // The start of a command received at the right rate is dropped as well, so it
                // cannot be joined to bytes that come after the rate is right again.
                partial_.clear();
                return;
            }
        }
        // A read may end in the middle of a command or hold several. partial_ keeps the beginning
        // from one read to the next: "FA" now and ";" later make the command FA. It holds at most
        // 256 bytes, and further ones are dropped until a ";" comes, so a stream without any
        // cannot fill the memory.
        for (char c : bytes) {
            if (c == ';') {
                answer(partial_);
                partial_.clear();
            } else if (partial_.size() < 256) {
                partial_ += c;
            }
        }
        lastByteAt_ = Clock::now();
        // New bytes start the second of notePartial() afresh and allow another note, even if the
        // command is the one noted before.
        partialNoted_ = false;
    }

    // A command still without its ";" a second after its last byte: a
    // program writes a command whole, so this is one that never got its end.
    // The radio keeps the bytes (its next ";" ends them); the log says so once.
    void notePartial() {
        // The test runs once a pass of loop(), which sleeps 200 ms at most, so the note comes soon
        // after the second is over even when the line is quiet.
        if (!partial_.empty() && !partialNoted_ && Clock::now() - lastByteAt_ > std::chrono::seconds(1)) {
            note("# no \";\" after: " + printable(partial_));
            partialNoted_ = true;
        }
    }

    void flushDue() {
        const auto now = Clock::now();
        // Stops at the first entry that is not due, even if a later one is. This keeps the answers
        // in order when the delay gets shorter while some are waiting: one queued with 300 ms
        // holds back one queued after it with none. The time is taken once, so the loop ends.
        while (!queue_.empty() && queue_.front().due <= now) {
            const std::string& bytes = queue_.front().bytes;
            ssize_t written = ::write(radioPty_.master, bytes.data(), bytes.size());
            (void)written;  // a full line drops the answer, as a real serial line would
            queue_.pop_front();
        }
    }

    // Carries bytes one way between the two ends of the pass-through cable, unchanged and past the
    // radio, its log and its faults. What does not fit into one read is picked up on the next
    // pass, as poll() reports the line ready again.
    static void copy(int from, int to) {
        char buffer[512];
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n > 0) {
            ssize_t written = ::write(to, buffer, static_cast<size_t>(n));
            (void)written;
        }
    }

    // The radio's cable is pulled: its pseudo-terminal closes, so the
    // program's port hangs up, and the COM link goes. Answers on their way
    // are lost with it.
    void unplug() {
        note("# unplugged for " + std::to_string(o_.unplugMs) + " ms");
        links_.unplug(comLink(o_.com));
        radioPty_.close();
        // Bytes still queued and a half-received command belong to the old connection. If they
        // stayed, the program would find old answers on the new device, or its first command would
        // be joined to the old beginning.
        queue_.clear();
        partial_.clear();
        // replugAt_ is also the mark for "unplugged": while it has a value, send() drops
        // everything and loop() takes no further unplug request.
        replugAt_ = Clock::now() + std::chrono::milliseconds(o_.unplugMs);
    }

    // Plugged in again: a new pseudo-terminal behind the same COM link.
    bool replug() {
        // Cleared first, which ends the unplugged state. The device is then opened before the link
        // is made, because the link needs the path of the new slave. A failure here makes loop()
        // end the simulator with 1.
        replugAt_.reset();
        if (!radioPty_.open() || !links_.replug(comLink(o_.com), radioPty_.slavePath)) {
            std::fprintf(stderr, "radiosim: cannot plug the radio in again: %s\n", std::strerror(errno));
            return false;
        }
        note("# plugged in (" + radioPty_.slavePath + ")");
        return true;
    }

    // Takes the fault file's words when the file has changed since the last
    // look (its time and size); a file that went away is a healthy line.
    void readFaultFile() {
        if (o_.faultFile.empty()) {
            return;
        }
        struct stat info {};
        // The stamp stays empty when the file cannot be found. The inode is part of it so that a
        // file put in place by a rename is noticed even when its time and size equal those of the
        // old one.
        std::string stamp;
        if (::stat(o_.faultFile.c_str(), &info) == 0) {
            stamp = std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + "/" +
                    std::to_string(info.st_size) + "/" + std::to_string(info.st_ino);
        }
        if (stamp == faultFileStamp_) {
            return;
        }
        // Stored before the file is read and parsed, so a file that is not understood is noted
        // once and not on every pass. It is tried again as soon as it changes.
        faultFileStamp_ = stamp;
        std::string text;
        if (!stamp.empty()) {
            FILE* file = std::fopen(o_.faultFile.c_str(), "r");
            if (file != nullptr) {
                char buffer[512];
                size_t n = 0;
                // Stops adding once 4096 bytes are held, so a large file named by mistake is
                // neither read to its end nor copied whole into the log.
                while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < 4096) {
                    text.append(buffer, n);
                }
                std::fclose(file);
            }
        }
        radiosim::LineFaults read;
        if (!radiosim::parseLineFaults(text, read)) {
            note("# fault file not understood, faults kept: " + printable(text));
            return;
        }
        // A file that was saved again with the same faults leaves no note; the log shows real
        // changes only.
        if (read != faults_) {
            faults_ = read;
            const std::string words = faultWords(faults_);
            note("# faults: " + (words.empty() ? std::string("none") : words));
        }
    }

    // One pass looks at the requests and the fault file, brings the radio up to date, sleeps until
    // the next thing is due or bytes arrive, reads, and writes what is due. It returns 0 when
    // stopped or after a hang-up and 1 on an error; the taking down is left to run().
    int loop() {
        bool wasSilent = false;
        while (!stopRequested) {
            readFaultFile();
            notePartial();
            if ((unplugNow_ || unplugBySignal) && !replugAt_) {
                unplug();
            }
            // Both requests are cleared whether or not they were followed, so one that comes while
            // the radio is unplugged does not unplug it again right after it returns.
            unplugNow_ = false;
            unplugBySignal = 0;
            // Placed after the unplugging, so with --unplug-ms 0 the radio goes and comes back
            // within one pass. It is also ahead of poll(), which then already watches the new
            // device.
            if (replugAt_ && Clock::now() >= *replugAt_ && !replug()) {
                return 1;
            }
            if (silentBySignal != wasSilent) {
                wasSilent = silentBySignal;
                note(wasSilent ? "# silent" : "# answering");
            }
            // Leaving the loop is what drops the line: run() then closes the pseudo-terminals, and
            // the program at the other end sees its port hang up.
            if (hangupNow_) {
                note("# hang-up");
                return 0;
            }
            advanceRadio();
            // Sleep until the next thing due: an answer, the radio's own next
            // event (an ATU tune ending, the knob, a band change ending, a
            // switch taking effect), the replug; at most 200 ms, so that a
            // signal just missed is seen soon.
            std::optional<Clock::time_point> next = radio_.nextEvent();
            auto sooner = [&next](Clock::time_point t) {
                if (!next || t < *next) {
                    next = t;
                }
            };
            // The front entry is enough, since flushDue() sends nothing ahead of it.
            if (!queue_.empty()) {
                sooner(queue_.front().due);
            }
            if (replugAt_) {
                sooner(*replugAt_);
            }
            int timeout = 200;
            if (next) {
                // Rounded up, because poll() counts whole milliseconds. With 2.3 ms to go it
                // sleeps 3; rounded down it would wake early and then spin with a timeout of 0
                // until the moment came. The clamp turns a time already past into 0, as a negative
                // timeout would make poll() wait without end, and 1.2 s into 200 ms.
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
                timeout = static_cast<int>(std::clamp<long>(wait.count(), 0, 200));
            }
            // Built anew on each pass because the radio's descriptor changes: it is -1 while
            // unplugged, which poll() ignores, and another one after that. The cable's two entries
            // are passed only when --relay-com asked for it; otherwise those ends were never
            // opened.
            pollfd fds[3] = {
                {radioPty_.master, POLLIN, 0}, {panelEnd_.master, POLLIN, 0}, {clientEnd_.master, POLLIN, 0}};
            const nfds_t count = o_.relayCom > 0 ? 3 : 1;
            int ready = ::poll(fds, count, timeout);
            // EINTR means that a signal came, which is no error: the pass goes on without reading,
            // and the next one sees the flag the handler set.
            if (ready < 0 && errno != EINTR) {
                std::perror("radiosim: poll");
                return 1;
            }
            if (ready > 0) {
                if (fds[0].revents & POLLIN) {
                    readRadio();
                }
                if (count == 3 && (fds[1].revents & POLLIN)) {
                    copy(panelEnd_.master, clientEnd_.master);
                }
                if (count == 3 && (fds[2].revents & POLLIN)) {
                    copy(clientEnd_.master, panelEnd_.master);
                }
            }
            // Runs on every pass, not only after a read, since answers also fall due on a timeout.
            // An answer without a delay goes out here in the same pass that read its command.
            flushDue();
        }
        return 0;
    }

    Options o_;
    radiosim::SimRadio radio_;
    Pty radioPty_, panelEnd_, clientEnd_;
    Links links_;
    FILE* log_ = nullptr;
    std::string partial_;
    std::deque<Pending> queue_;
    std::mt19937 random_{12345};
    int commandsSeen_ = 0;
    bool hangupNow_ = false;
    bool unplugNow_ = false;
    std::optional<Clock::time_point> replugAt_;
    radiosim::LineFaults faults_;
    std::string faultFileStamp_;
    Clock::time_point lastByteAt_;
    bool partialNoted_ = false;
};

// Called before any link is made, so that a stop signal from then on only sets a flag and the
// links are still put right at the end. SIGUSR1, SIGUSR2 and SIGALRM would end the process by
// default.
void installSignals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: poll returns at once
    action.sa_handler = onStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    action.sa_handler = onSilent;
    sigaction(SIGUSR1, &action, nullptr);
    action.sa_handler = onAnswer;
    sigaction(SIGUSR2, &action, nullptr);
    action.sa_handler = onUnplug;
    sigaction(SIGALRM, &action, nullptr);
    // With SIGPIPE ignored, writing to an output whose reader has gone gives an error instead of
    // ending the process before the links are put back.
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    // Finds options that do not go with the model, which parseOptions() cannot judge while --model
    // may still follow. It is done before any signal handler, link or device exists, so a refusal
    // leaves nothing to undo.
    if (const auto mismatch = radiosim::setupMismatch(options.model, setupOf(options))) {
        usageError(*mismatch);
    }
    installSignals();
    Simulator simulator(options);
    return simulator.run();
}
