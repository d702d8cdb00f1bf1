#pragma once
// The talking panel's one state record. Every operation takes it explicitly,
// reads and writes its fields, and reaches the machine through `platform`.
#include <array>

#include "core/text.h"
#include "core/version.h"
#include "platform/platform.h"

namespace vorlin {

// Which key group owns the arrows, digits and Enter.
enum class InputMode : int {
    Idle = 0,
    Band = 1,
    FilterWidth = 2,
    Power = 3,
    RfGain = 4,
    AfGain = 7,
    MenuNumber = 8,
    MenuValue = 9,
    NbLevel = 10,
    Keyer = 14,
    Extended = 15,
};

// modeCode values.
constexpr int kModeLsb = 1;
constexpr int kModeUsb = 2;
constexpr int kModeCw = 3;
constexpr int kModeAm = 4;
constexpr int kModeFmNarrow = 5;
constexpr int kModeFm = 7;

// radioModel values.
constexpr int kModelUnknown = 0;
constexpr int kModelK3 = 1;
constexpr int kModelKx2 = 2;
constexpr int kModelKx3 = 3;

// bandIndex values: 1 to 11 for 160, 80, 60, 40, 30, 20, 17, 15, 12, 10 and
// 6 m; the repeater offsets and narrow FM belong to the last two.
constexpr int kFirstBand = 1;
constexpr int kBand40m = 4;
constexpr int kBand15m = 8;
constexpr int kBand10m = 10;
constexpr int kBand6m = 11;
constexpr int kNoBand = 99;       // bandIndex after a frequency outside the bands
constexpr int kGeneralBand = 12;  // the record for any other frequency
constexpr int kNoChannel = 99;    // channelCursor when no channel was recalled

// Every field of the record, each with its start value.
struct PanelFields {
    // ---- Identity
    Text versionText = kVersion;
    Text bannerText = kBannerText;
    Text authorText = "Talking front panel for Elecraft K3, KX2 and KX3";
    Text promptFolder = "wave\\";

    // ---- Configuration (vor-lin.cfg)
    int radioPort = 0;
    int baudRate = 0;
    int powerLevel = 0;        // watts; PC command
    int swrReport = 0;         // 0 silent; 1 first reading long; 2 long form done
    int sMeterCorrection = 0;  // 1: +2 S units while the preamp is off
    Text repeaterOffsetText;   // 6 m offset: sign and four digits of kHz (RO command)
    int relayPort = 0;         // pass-through port, 0 none
    int debugEnabled = 0;      // 1: debug.dat is written

    // ---- Program
    int debugFile = 0;  // handle of debug.dat
    int running = 0;
    int startState = 0;  // 2 when the radio did not answer at start

    // ---- Radio link
    Text commandText;  // command to send; after sendCommand as sent, ";" included
    Text replyText;    // bytes of the last read from the radio
    int skipNextCommand = 0;
    // 1 after a command that may change band (a frequency, band or memory
    // setting) until the radio answers a query sent after it: the radio
    // defers commands while it changes band, so a read then waits out the
    // band change. (An answer to a query sent before proves nothing.)
    int bandChangeMayPend = 0;

    // ---- Radio
    int radioModel = kModelUnknown;
    int amplifierFitted = 0;       // 1: "OM" shows a KPA3 or KXPA100 ("P")
    int cwTuningAidOn = 0;         // 1: the K3's CWT is on (display icons)
    int swrUnknown = 0;            // 1: the radio answered "?" to "SW" (older firmware)
    int transmitQueryRefused = 0;  // 1: the radio answered "?" to "TQ": IF's flag is asked
    // The FM deviation menu as read before the panel first changed it in
    // this run ("MP" and three digits), empty while it has not changed it.
    std::string fmDeviationBefore;
    int bandIndex = kBand40m;
    std::array<Text, 13> bandRecords{};                                       // index 1..12
    std::array<Text, 10> channelRecords{};                                    // index 0..9; "9" = empty
    std::array<Text, 6> modeCommands{"", "MD1", "MD2", "MD3", "MD4", "MD5"};  // LSB USB CW FM AM
    int modeCode = 0;
    int frequencyHz = 0;
    Text frequencyText;          // "   14.074000": shown and spoken
    Text vfoAText;               // last FA reply, "FA" and 11 digits
    Text vfoBText;               // last frequency reply, "FA"/"FB" and 11 digits
    Text lastFrequencyReply;     // first 13 characters of the last frequency reply shown
    int splitState = 0;          // 0 off, 1 on not yet announced, 2 on and announced
    int repeaterState = 0;       // 0 off, 1 or 2 an offset is on
    int offsetCheckedBands = 0;  // 1: 10 m checked, 2: 6 m checked

    // ---- Receive functions (PA, RA, NB, display icons, AP)
    int preampOn = 0;
    int attenuatorOn = 0;
    int nbOn = 0;
    int nrOn = 0;
    int notchOn = 0;
    int apfOn = 0;
    int nbLevel = 0;  // NL, the DSP blanker's pair
    // NL's second pair: the K3's IF noise blanker, read at start and written
    // back unchanged with every level the panel sets, so the panel never
    // switches it off.
    std::string nbIfLevelText = "00";
    int nbLevelEnabled = 0;  // 2 while the noise blanker is on
    int afGain = 25;         // AG
    // 0 while the start-up could not read AG or NL: read before the first
    // step, which would otherwise set the radio from a guess.
    int afGainKnown = 1;
    int nbLevelKnown = 1;
    int rfGain = 250;        // RG
    int filterWidth = 2400;  // BW, units of 10 Hz
    int squelchLevel = 0;    // SQ, 0..29
    int keyerSpeed = 0;      // KS
    int atuInstalled = 0;    // menu 23
    int atuAuto = 0;

    // ---- Transmit, tune, meters
    int tuning = 0;
    int transmitState = 0;  // 10 + swrReport while transmitting
    int swrSkip = 0;
    Text swrText;     // three digits of the last SW reply (peak while transmitting)
    Text sMeterText;  // digit shown
    int sMeterValue = 0;
    int sMeterPeak = 0;
    int sMeterHoldCount = 0;

    // ---- Polling
    int connected = 0;
    int replyAwaited = 0;
    int pollPhase = 0;
    // The letters of the poll last sent ("FA", "FB", "BG", "SW"): only the
    // answer to it is taken, never a frame the radio sent unasked.
    std::string pollQuery;
    std::string previousPollQuery;  // the poll before, whose answer may come late
    int pollAfterBandChange = 0;    // 1: the poll was sent after a band-changing command
    int missedReplies = 0;
    int pollSuspended = 0;

    // ---- Keys
    int keyCode = 0;
    int keyHeld = 0;  // code of the key held down, as its key up carries it; 0 none
    InputMode inputMode = InputMode::Idle;

    // ---- Frequency entry
    int entryNumber = 999;
    int entryArmed = 0;
    int entryHasPoint = 0;
    int entryMhzDigits = 0;
    int entryPointRefused = 0;  // 1 after a point that said "invalid": Enter refuses the entry

    // ---- Channels and menus
    int channelAction = 0;  // 1 store, 2 recall with the next digit
    int channelCursor = kNoChannel;
    Text menuNumberText;
    Text menuValueText;
    int menuNumber = 0;

    // ---- Monitor (ML), keyer
    int monitorOn = 0;
    Text monitorLevel = "030";
    Text savedMonitorLevel = "030";
    int savedPower = 0;
    int savedMode = 0;

    // ---- Pass-through
    int suppressModeSend = 0;
    int relayOpen = 0;  // 1 once the pass-through port opened
    // The meta-mode levels ("K22" is 2 for K2) the program on the
    // pass-through set, -1 while it set none; taken from the link each tick.
    int otherK2Level = -1;
    int otherK3Level = -1;

    // ---- Band memory
    int memoryFile = 0;
};

struct PanelState : PanelFields {
    explicit PanelState(Platform& p) : platform(p) {}

    Platform& platform;
};

}  // namespace vorlin
