#include "panel/identification.h"

#include <string>

#include "controls/on_off.h"
#include "controls/repeater.h"
#include "core/answers.h"
#include "core/frequency_text.h"
#include "display/status_window.h"
#include "link/cat.h"
#include "link/debug_log.h"
#include "link/radio_commands.h"
#include "link/radio_models.h"
#include "link/radio_timing.h"
#include "memory/band_memory.h"
#include "panel/pass_through.h"
#include "speech/speech.h"

namespace vorlin {

namespace {

constexpr int kModelQueries = 9;
constexpr int kTunerQueries = 6;  // the sixth "MP" is sent but not read
constexpr int kDisplayQueries = 5;

// Every field gets its start value; the program's identity, the
// configuration, the debug log and the running flag stay. Fields that the
// radio or the memory file set are 0 until the steps below set them.
void resetToStartState(PanelState& s) {
    PanelFields start;
    start.versionText = s.versionText;
    start.bannerText = s.bannerText;
    start.authorText = s.authorText;
    start.promptFolder = s.promptFolder;
    start.radioPort = s.radioPort;
    start.baudRate = s.baudRate;
    start.powerLevel = s.powerLevel;
    start.swrReport = s.swrReport;
    start.sMeterCorrection = s.sMeterCorrection;
    start.repeaterOffsetText = s.repeaterOffsetText;
    start.relayPort = s.relayPort;
    start.debugEnabled = s.debugEnabled;
    start.debugFile = s.debugFile;
    start.running = s.running;

    start.radioModel = kModelKx3;  // until the radio says which it is
    start.afGain = 0;
    for (int band = 1; band <= 12; ++band) {
        *bandRecord(start, band) = defaultBandRecord(band);
    }
    for (Text& channel : start.channelRecords) {
        channel = "9";
    }
    static_cast<PanelFields&>(s) = start;
}

void printHelp(PanelState& s) {
    Platform& p = s.platform;
    p.moveTo(300, 10);
    p.print(s.bannerText + "  " + s.authorText);
    p.moveTo(190, 355);
    p.print("b=Band  f=Freq  e=Entry m=Mode  s=Meter/SWR  Z=Zero frequency  w=Filter width p=Power");
    p.moveTo(155, 380);
    p.print(
        "         v=VFO B/Split/Repeater  c=channel save  g=goto channel  a=af gain  r=rfgain  n=Menu "
        "Nr.");
    p.moveTo(155, 405);
    p.print("        F1=Preamp F2=Attenuator F3=Noise Blanker F4=Noise Reduction F5=Notch  h=help  q=quit");
}

void openRadioPort(PanelState& s) {
    Platform& p = s.platform;
    p.comClose(s.radioPort);
    p.comOpen(s.radioPort, s.baudRate);
    p.comReadReturnsAtOnce(s.radioPort);
    p.comSetLine(s.radioPort, 8, 0, 2);
}

// The start band's record: bandIndex is 1..12 once the memory is loaded.
const Text& startRecord(const PanelState& s) {
    static const Text none;
    const Text* record = bandRecord(s, s.bandIndex);
    return record != nullptr ? *record : none;
}

// "OM" answers with the installed options; its fifteenth character names the
// model. Returns false when the radio never answered.
bool askForModel(PanelState& s) {
    s.radioModel = kModelUnknown;
    for (int attempt = 0; attempt < kModelQueries; ++attempt) {
        sendCommand(s, radio::kModelQuery);
        pause(s);
        readReply(s);
        // The answer is taken where it stands in the read: an answer the
        // radio sent unasked may come before it.
        const int at = s.replyText.find("OM");
        if (at > 0 && s.replyText.length() - at + 1 >= 16) {
            s.replyText = s.replyText.mid(at, 255);
            // The option letters follow "OM ": the second, "P", is a KPA3
            // or KXPA100 amplifier.
            s.amplifierFitted = s.replyText.at(5) == 'P' ? 1 : 0;
            // Asked after the first frequency: any band change it began is over.
            s.bandChangeMayPend = 0;
            return true;
        }
    }
    return false;
}

void announceModel(PanelState& s) {
    switch (s.replyText.at(15)) {
        case '-':
            s.radioModel = kModelK3;
            playPrompt(s, "k3");
            break;
        case '1':
            s.radioModel = kModelKx2;
            playPrompt(s, "kx2");
            break;
        case '2':
            s.radioModel = kModelKx3;
            playPrompt(s, "kx3");
            break;
        default:
            break;
    }
    playPrompt(s, "3");
    playPrompt(s, "point");
    playPrompt(s, "3");
}

// Menu 23 tells whether an antenna tuner is fitted ("000" none) and whether
// it is bypassed ("001"); without an answer it is taken as fitted and automatic.
void readTunerMenu(PanelState& s) {
    sendCommand(s, radio::kTunerMenu);
    for (int query = 1;; ++query) {
        sendCommand(s, radio::kMenuValueQuery);
        if (query == kTunerQueries) {
            s.atuInstalled = 1;
            s.atuAuto = 1;
            break;
        }
        for (int i = 0; i < 6; ++i) {
            pause(s);
        }
        readReply(s);
        const auto value = answerDigits(s.replyText, radio::kMenuValueQuery, 3);  // "MP001;"
        if (!value) {
            continue;
        }
        s.atuInstalled = 1;
        s.atuAuto = 1;
        if (value == "000") {
            s.atuInstalled = 0;
        } else if (value == "001") {
            s.atuAuto = 0;
        }
        break;
    }
    sendCommand(s, radio::kLeaveMenu);
}

// The display's icon byte shows whether noise reduction and notch are on.
void readDisplayIcons(PanelState& s) {
    for (int attempt = 0; attempt < kDisplayQueries; ++attempt) {
        if (const auto icons = askDisplayIcons(s)) {
            s.notchOn = (*icons & radio::kIconNotch) != 0 ? 1 : 0;
            s.nrOn = (*icons & radio::kIconNoiseReduction) != 0 ? 1 : 0;
            return;
        }
    }
}

}  // namespace

void identifyRadio(PanelState& s) {
    printHelp(s);
    if (s.debugEnabled == 1) {
        openDebugLog(s);
    }
    resetToStartState(s);
    loadBandMemory(s);
    if (s.bandIndex < 1 || s.bandIndex > 12) {
        s.bandIndex = kBand40m;
    }
    openRadioPort(s);
    s.platform.setFont("Ariel", 50, 700);
    s.platform.moveTo(50, 45);

    // Auto-info off before anything else: an owner may have made AI1 the
    // radio's power-up setting, or another program left AI1 or AI2 on, and
    // the radio would then send answers nobody asked for between ours.
    sendCommand(s, radio::kAutoInfoOff);
    // Tune to the band's remembered VFO A frequency: "F" and "A" + 11 digits.
    sendCommand(s, "F" + startRecord(s).mid(3, 12));
    // The first "connected" announcement speaks the frequency just sent, in the
    // form the display gives a frequency answer.
    s.frequencyText = frequencyTextOf(s.commandText.mid(3, 11));
    s.vfoAText = startRecord(s).mid(4, 11);
    s.vfoBText = s.vfoAText;

    if (!askForModel(s)) {
        s.platform.reportProblem("vorlin: no radio answered on COM" + std::to_string(s.radioPort) + " at " +
                                 std::to_string(s.baudRate) + " baud (vor-lin.cfg lines 1 and 2)");
        playPrompt(s, "rnf");
        s.startState = 2;
        return;
    }
    announceModel(s);

    s.modeCode = numberOf(startRecord(s).mid(2, 1));
    showMode(s);

    const RadioModel& model = modelOf(s);
    sendCommand(s, radio::kAttenuatorOff);
    sendCommand(s, radio::kNoiseBlankerOff);
    sendCommand(s, radio::powerCommand(s.powerLevel));
    sendCommand(s, radio::kReceiveOnVfoA);
    sendCommand(s, model.extendedModeOn);
    readReply(s);

    readTunerMenu(s);
    if (model.readsDisplay) {
        readDisplayIcons(s);
    }
    sendCommand(s, model.extendedModeOff);

    // The radio's settings, asked together so that their answers share one
    // wait: squelch, the two blanker levels ("NL0500;": the DSP blanker's,
    // then the K3's IF blanker's), the gains, and the power it took of the
    // configured one, which may lie above what it takes on this band.
    RadioQuery settings[] = {
        {radio::kSquelchQuery, 3},
        {radio::kNbLevelQuery, 4},
        {radio::kAfGainQuery, 3},
        {radio::kRfGainQuery, 3},
        {radio::kPowerQuery, 3, AnswerValue::Power},
    };
    askRadioTogether(s, settings, timing::kStartReadMs);
    const auto& [squelch, levels, afGain, rfGain, watts] = settings;
    s.squelchLevel = numberOf(squelch.value.value_or(""));
    const std::string nl = levels.value.value_or("");
    s.nbLevel = numberOf(nl.substr(0, 2));
    if (nl.size() == 4) {
        s.nbIfLevelText = nl.substr(2, 2);
    }
    s.nbLevelKnown = levels.value ? 1 : 0;
    s.afGainKnown = afGain.value ? 1 : 0;
    showFunctions(s);
    if (afGain.value) {
        s.afGain = numberOf(*afGain.value);
    } else {
        // Unread, the radio's gain is left as it is (a value of our own
        // could make it nearly mute, or loud): the first AF step reads it.
        playPrompt(s, "nc");
    }
    if (rfGain.value) {
        s.rfGain = numberOf(*rfGain.value);
    }
    if (watts.value) {
        s.powerLevel = numberOf(*watts.value);
    }

    if (startRecord(s).at(1) == '5') {
        setRepeaterOffset(s);
    }
    // togglePreamp inverts the state: start from the opposite of the stored
    // one so that the radio receives, and the operator hears, the stored state.
    const Text& record = startRecord(s);
    s.preampOn = record.right(1) == "0" ? 1 : 0;
    togglePreamp(s);

    openPassThrough(s);
    s.startState = 0;
}

}  // namespace vorlin
