#pragma once
// The radio side of the simulator: the state of an Elecraft K3, KX2 or KX3
// and its answers to CAT commands, as the maker's programmer's reference
// describes them. No I/O here; radiosim.cpp feeds it one command at a time
// (without its ";"), writes back what it returns, and collects what the radio
// sends later (auto-info frames, the answers of commands that waited for a
// band change) and the notes for its log (the transmit journal, band
// changes). Time is always passed in, so that tests can move a clock.
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace radiosim {

enum class Model { K3, KX2, KX3 };

// Parses "k3", "kx2", "kx3" (any case); returns false for anything else.
bool parseModel(const std::string& text, Model& model);
const char* modelName(Model model);

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// How the line misbehaves: set by --fault at start, or while the simulator
// runs from its --fault-file (the words of the file, e.g. "slow split").
struct LineFaults {
    bool silent = false;   // reads commands, never answers
    bool slow = false;     // answers after delayMs (300 unless set)
    bool garbage = false;  // line noise in place of every answer
    bool noise = false;    // line noise before every answer
    bool split = false;    // every answer in two parts, delayMs apart (30 unless set)
    bool cut = false;      // every answer cut off: only its first half, no ";"
    int delayMs = -1;      // "delay-ms=N"; -1: each fault's own default
    bool operator==(const LineFaults&) const = default;
};

// Reads the words of a fault file: silent, slow, garbage, noise, split, cut
// and delay-ms=N, separated by blanks or line ends; "#" starts a comment to
// the line's end. Returns false, leaving `faults` as it was, on a word it
// does not know.
bool parseLineFaults(const std::string& text, LineFaults& faults);

// What the radio does with a PC, SQ, AG or RG setting above the top of its
// range; the reference does not say.
enum class OverRange { Clamp, Refuse };

// What MD4 or MD5 gets while FM or AM is switched off in the menu (FM MODE,
// AM MODE); the reference does not say. Either way the mode stays.
enum class ModeOffAnswer { Refuse, Ignore };

// The repeater offset that ALT steps through in FM (IC byte d: bit 1 "+",
// bit 0 "-").
enum class RepeaterOffset { Simplex, Plus, Minus };

// What the radio has fitted and what it was left set to at power-up.
struct RadioSetup {
    bool tunerFitted = true;                        // KAT3 / KXAT3 / KXAT2
    bool amplifierFitted = false;                   // KPA3 / KXPA100, fitted and enabled
    std::chrono::milliseconds atuTuneTime{1500};    // how long an ATU tune transmits
    int autoInfo = 0;                               // AI at power-up (CONFIG:AUTOINF)
    std::chrono::milliseconds knobStep{0};          // operator turns VFO A 10 Hz this often; 0 = never
    std::chrono::milliseconds autoInfoSettle{200};  // AI1 holds IF back until the VFO rests this long
    OverRange overRange = OverRange::Clamp;         // PC, SQ, AG, RG sets above their top
    std::chrono::milliseconds bandChangeTime{0};    // commands wait this long after a band change
    bool oldFirmware = false;                       // before K3 5.66, KX2 2.92, KX3 2.93: no SW
    bool cwtOn = false;                             // the CW tuning aid at power-up
    std::chrono::milliseconds switchTime{0};        // a switch's effect comes this long after the press
    bool fmOff = false;                             // FM MODE switched off in the menu (K3, KX3)
    bool amOff = false;                             // AM MODE switched off in the menu (KX3, KX2)
    bool altMinusFirst = false;                     // ALT steps simplex, -, + (not simplex, +, -)
    bool dsWithoutNrNotch = false;                  // a KX radio's DS icon byte without NR, notch
    std::chrono::milliseconds atuTxDelay{0};        // an ATU tap keys its carrier this long after the tap
    std::chrono::milliseconds txLinger{0};          // IF's TX flag and TQ stay 1 this long after RX
    // MD4 or MD5 while its mode is switched off.
    ModeOffAnswer modeOffAnswer = ModeOffAnswer::Refuse;
};

// What in `setup` the model has nothing for (an FM MODE entry on the KX2,
// say), as a sentence; empty when everything applies. SimRadio ignores such
// settings.
std::optional<std::string> setupMismatch(Model model, const RadioSetup& setup);

// Bytes the radio sends besides the immediate answer to a command.
struct Sent {
    std::string bytes;
    bool unasked;  // an auto-info frame; otherwise the answer to a command held back
    bool operator==(const Sent&) const = default;
};

// What the radio is transmitting: nothing, a keyed transmitter (TX, PTT,
// XMIT), the TUNE carrier, or the carrier of an ATU tune.
enum class Carrier { None, Tx, Tune, Atu };
const char* carrierName(Carrier carrier);

struct RadioState {
    long vfoA = 14074000;
    long vfoB = 14074000;
    int mode = 2;              // MD: 1 LSB, 2 USB, 3 CW, 4 FM, 5 AM, 6 DATA, 7 CW-R, 9 DATA-R
    int dataSubMode = 0;       // DT: 0 DATA A, 1 AFSK A, 2 FSK D, 3 PSK D
    int preamp = 0;            // PA
    int attenuator = 0;        // RA
    int noiseBlanker = 0;      // NB
    int nbLevelDsp = 5;        // NL, first pair: the DSP blanker
    int nbLevelIf = 0;         // NL, second pair: the K3's IF blanker
    int noiseReduction = 0;    // switched by its front-panel switch only
    int notch = 0;             // switched by its front-panel switch only
    int apf = 0;               // AP
    int powerTenths = 100;     // PC, tenths of a watt
    bool paInLine = false;     // the 100 W stage: K22's PCnnnx, K3 KPA3 MD, KX PA MODE
    int afGain = 30;           // AG
    int rfGain = 250;          // RG
    int squelch = 0;           // SQ
    int keyerSpeed = 25;       // KS
    int monitorLevel = 25;     // ML
    int bandwidth = 240;       // BW, tens of hertz
    bool split = false;        // FT1 / SPLIT switch; FR or FT0 ends it
    int ritXitOffset = 0;      // RO, hertz, -9999..9999
    bool rit = false;          // RT
    bool xit = false;          // XT
    int swr = 13;              // SW while transmitting, SWR x 10
    int lastSwr = 10;          // SW after a transmission: its last reading
    int sMeter = 5;            // BG reading with preamp and attenuator off
    int autoInfo = 0;          // AI
    int extendedK2 = 0;        // K2: K22 and K23 extend PC, NB and IF; K21 and K23 report DATA as LSB/USB
    int extendedK3 = 0;        // K3: K31 extends IF and DS
    int selectedMenu = 255;    // MN; 255 = no menu entry selected
    std::map<int, int> menus;  // MP values of the entries MP can reach
    int dbSelector = 0;        // DB
    bool cwt = false;          // CW tuning aid: the K3's CWT tap, the KX3's CWT hold
    bool fmMode = true;        // menu FM MODE: FM among the modes (MP 018 bit 7 on the KX3)
    bool amMode = true;        // menu AM MODE: AM among the modes (MP 126 bit 6 on the KX3 and KX2)
    // Stepped by ALT (in FM on the radio; in every mode here).
    RepeaterOffset repeaterOffset = RepeaterOffset::Simplex;
};

class SimRadio {
public:
    explicit SimRadio(Model model, const RadioSetup& setup = {}, TimePoint start = {});

    Model model() const { return model_; }
    RadioState& state() { return state_; }
    const RadioState& state() const { return state_; }
    Carrier carrier() const { return carrier_; }
    // IF's character 29 and TQ: 1 while a carrier is on, and for
    // RadioSetup::txLinger after RX ended one.
    bool transmitFlag() const;

    // One command without its ";", received at `now`. Returns the bytes the
    // radio answers (empty for settings), "?;" for a command it does not
    // know or cannot do now. Events due by `now` happen first. During a band
    // change the command waits, and its answer comes from takeOutput() when
    // the change is over.
    std::string handle(const std::string& command, TimePoint now);
    // The same at the time of the last handle() or tick().
    std::string handle(const std::string& command) { return handle(command, now_); }

    // Lets the radio's own time pass to `now`: an ATU tune ends, the operator
    // turns the knob, a held-back auto-info frame goes out, a band change
    // ends and the commands that waited for it are handled, a switch takes
    // effect.
    void tick(TimePoint now);
    // When tick() next has something to do; empty while nothing is due.
    std::optional<TimePoint> nextEvent() const;

    // What the radio has sent since the last call besides handle()'s own
    // answers, in order: auto-info frames and the answers of commands that
    // waited for a band change.
    std::vector<Sent> takeOutput();
    // The same, as the bytes on the line.
    std::string takeFrames();
    // Log notes since the last call (without "# "): the transmit journal
    // ("carrier on: ATU, started by SWT44;"), switches the model lacks and
    // band changes ("band change: 500 ms, 20 m to 40 m").
    std::vector<std::string> takeNotes();

    // radiosim ends: a carrier still on is noted as stopped with it.
    void stop();

private:
    enum class Change { VfoA, VfoB, Mode, Info, Band };

    // A switch pressed, its effect due at `due`.
    struct PendingSwitch {
        TimePoint due;
        bool hold;
        int number;
    };

    std::string process(const std::string& command);
    std::string query(const std::string& command) const;
    bool set(const std::string& command);
    bool setLevel(const std::string& command, int top, int& level);
    bool setPower(const std::string& command);
    std::string pressSwitch(const std::string& command, bool hold, int number);
    void switchEffect(bool hold, int number);
    void setVfoA(long hz);
    void changeBand(int from, int to);
    int powerTop() const;
    bool k2Extended() const;
    int reportedMode() const;
    void emitFrame(const std::string& frame);
    void endBandChange();
    bool refusedWhileTransmitting(const std::string& command) const;
    void startCarrier(Carrier kind, const std::string& command);
    void endCarrier(const std::string& how);
    void changed(Change what, bool fromKnob);
    void runEvent(TimePoint at);
    void setSplit(bool on);
    bool modeSwitchedOff(int mode) const;
    const bool* modeMenuAt(int entry, int& bit) const;
    bool* modeMenuAt(int entry, int& bit);
    void tapAtuTune(const std::string& command);
    void callOffAtuTune(const std::string& how);
    std::string infoAnswer(bool bandChange = false) const;
    std::string powerAnswer() const;
    std::string displayAnswer() const;
    std::string iconAnswer() const;
    std::string bargraphAnswer() const;

    Model model_;
    RadioSetup setup_;
    RadioState state_;
    TimePoint now_;
    Carrier carrier_ = Carrier::None;
    std::optional<TimePoint> atuTuneEnds_;
    std::optional<TimePoint> atuTuneStarts_;  // a tapped ATU tune not yet transmitting
    std::string atuTuneCommand_;              // the tap that started it
    std::optional<TimePoint> txFlagFalls_;    // the TX flag still lingers until then
    std::optional<TimePoint> nextKnobStep_;
    std::optional<TimePoint> heldInfoDue_;
    std::optional<TimePoint> bandChangeEnds_;
    std::deque<std::string> waiting_;          // commands received during a band change
    std::vector<std::string> framesInChange_;  // frames a band change sends when it ends
    std::deque<PendingSwitch> pendingSwitches_;
    std::map<int, long> bandMemory_;   // VFO A's last frequency on each band left, for BN
    std::map<int, long> bandMemoryB_;  // VFO B's, retrieved with VFO A's on a band change
    std::vector<Sent> output_;
    size_t outputSent_ = 0;  // output_ before this is on the line already: AI0 leaves it
    std::vector<std::string> notes_;
};

}  // namespace radiosim
