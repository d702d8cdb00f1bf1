#include "panel/identification.h"

#include <string>

#include "controls/on_off.h"
#include "controls/repeater.h"
#include "display/status_window.h"
#include "link/cat.h"
#include "link/debug_log.h"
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
        start.bandRecords[static_cast<std::size_t>(band)] = defaultBandRecord(band);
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

// The frequency text of the 11 digits just sent, in the form the display
// gives a frequency reply ("    7.100000", "  144.200000"): the first
// "connected" announcement speaks it. Every MHz digit is kept, so a 2 m
// frequency is not announced by its last two MHz digits.
std::string startFrequencyText(const Text& digits) {
    std::string text = digits.left(5) + "." + digits.mid(6);
    for (char& c : text) {
        if (c != '0') {
            break;
        }
        c = ' ';
    }
    return text;
}

const Text& bandRecord(const PanelState& s) {
    return s.bandRecords[static_cast<std::size_t>(s.bandIndex)];
}

// "OM" answers with the installed options; its fifteenth character names the
// model. Returns false when the radio never answered.
bool askForModel(PanelState& s) {
    s.radioModel = kModelUnknown;
    for (int attempt = 0; attempt < kModelQueries; ++attempt) {
        sendCommand(s, "OM");
        pause(s);
        readReply(s);
        if (s.replyText.startsWith("OM") && s.replyText.length() >= 16) {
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
    sendCommand(s, "MN023");
    for (int query = 1;; ++query) {
        sendCommand(s, "MP");
        if (query == kTunerQueries) {
            s.atuInstalled = 1;
            s.atuAuto = 1;
            break;
        }
        for (int i = 0; i < 6; ++i) {
            pause(s);
        }
        readReply(s);
        const int at = s.replyText.find("MP");
        if (at == 0) {
            continue;
        }
        s.atuInstalled = 1;
        s.atuAuto = 1;
        const std::string value = s.replyText.mid(at + 2, 3);
        if (value == "000") {
            s.atuInstalled = 0;
        } else if (value == "001") {
            s.atuAuto = 0;
        }
        break;
    }
    sendCommand(s, "MN255");
}

// The display's icon byte shows whether noise reduction and notch are on.
void readDisplayIcons(PanelState& s) {
    for (int attempt = 0; attempt < kDisplayQueries; ++attempt) {
        sendCommand(s, "DS");
        pause(s);
        readReply(s);
        if (s.replyText.startsWith("DS")) {
            const int icons = static_cast<unsigned char>(s.replyText.at(12));
            if ((icons & 2) != 0) {
                s.notchOn = 1;
            }
            if ((icons & 4) != 0) {
                s.nrOn = 1;
            }
            return;
        }
    }
}

void readAfGain(PanelState& s) {
    sendCommand(s, "AG");
    pause(s);
    readReply(s);
    const int at = s.replyText.find("AG");
    if (at == 0) {
        playPrompt(s, "nc");
        s.afGain = 25;
        sendCommand(s, "AG025");
        return;
    }
    s.afGain = numberOf(s.replyText.mid(at + 2, 3));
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
        s.bandIndex = 4;
    }
    openRadioPort(s);
    s.platform.setFont("Ariel", 50, 700);
    s.platform.moveTo(50, 45);

    // Tune to the band's remembered VFO A frequency: "F" and "A" + 11 digits.
    sendCommand(s, "F" + bandRecord(s).mid(3, 12));
    s.frequencyText = startFrequencyText(Text(s.commandText.mid(3, 11)));
    s.vfoAText = bandRecord(s).mid(4, 11);
    s.vfoBText = s.vfoAText;

    if (!askForModel(s)) {
        playPrompt(s, "rnf");
        s.startState = 2;
        return;
    }
    announceModel(s);

    s.modeCode = numberOf(bandRecord(s).mid(2, 1));
    showMode(s);

    const bool kx2 = s.radioModel == kModelKx2;
    sendCommand(s, "RA00");
    sendCommand(s, "NB0");
    sendCommand(s, "PC0" + zeroPadded(s.powerLevel, 2));
    sendCommand(s, "FR0");
    sendCommand(s, kx2 ? "K21" : "K31");
    readReply(s);

    readTunerMenu(s);
    if (!kx2) {
        readDisplayIcons(s);
    }
    sendCommand(s, kx2 ? "K20" : "K30");

    sendCommand(s, "SQ");
    pause(s);
    readReply(s);
    s.squelchLevel = 0;
    if (s.replyText.contains("SQ")) {
        s.squelchLevel = numberOf(s.replyText.mid(3, 3));
    }

    sendCommand(s, "NL");
    pause(s);
    readReply(s);
    s.nbLevel = numberOf(s.replyText.mid(3, 2));

    showFunctions(s);
    readAfGain(s);

    if (bandRecord(s).at(1) == '5') {
        setRepeaterOffset(s);
    }
    // togglePreamp inverts the state: start from the opposite of the stored
    // one so that the radio receives, and the operator hears, the stored state.
    const Text& record = bandRecord(s);
    s.preampOn = record.right(1) == "0" ? 1 : 0;
    togglePreamp(s);

    openPassThrough(s);
    s.startState = 0;
}

}  // namespace vorlin
