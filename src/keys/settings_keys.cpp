#include "keys/settings_keys.h"

#include <optional>
#include <string>

#include "controls/on_off.h"
#include "core/answers.h"
#include "display/status_window.h"
#include "keys/virtual_keys.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "link/radio_models.h"
#include "speech/speech.h"
#include "speech/spoken_values.h"

namespace vorlin {

namespace {

constexpr int kWidthReadTries = 11;
constexpr int kIconReadTries = 10;

}  // namespace

void modeKey(PanelState& s) {
    s.modeCode += 1;
    if (s.modeCode > kModeFmNarrow) {
        s.modeCode = kModeLsb;
    }
    // FM only on 10 m and 6 m, and not on a radio without FM (the KX2).
    if (s.modeCode == kModeFmNarrow &&
        (s.bandIndex < kBand10m || s.bandIndex == kNoBand || !modelOf(s).hasFm)) {
        s.modeCode = kModeLsb;
    }
    speakMode(s);
    showMode(s);
}

void extendedKey(PanelState& s) {
    playPrompt(s, "extcm");
    if (s.inputMode == InputMode::Extended) {
        s.inputMode = InputMode::Idle;
        playPrompt(s, "off");
    } else {
        s.inputMode = InputMode::Extended;
        playPrompt(s, "on");
    }
}

void extendedRow(PanelState& s) {
    if (s.keyCode == vk::kM && (s.modeCode == kModeFmNarrow || s.modeCode == kModeFm) &&
        !modelOf(s).setsFmDeviation) {
        // Narrow and wide FM are the deviation menu's two settings, which
        // only a radio whose menu the panel can set offers.
        playPrompt(s, "invalid");
        s.inputMode = InputMode::Idle;
        return;
    }
    if (s.keyCode == vk::kM) {
        if (s.modeCode == kModeFmNarrow) {
            s.modeCode = kModeFm;
        } else if (s.modeCode == kModeFm) {
            s.modeCode = kModeFmNarrow;
        }
    }
    speakMode(s);
    showMode(s);
    s.inputMode = InputMode::Idle;
}

void filterWidthKey(PanelState& s) {
    s.inputMode = InputMode::FilterWidth;
    for (int attempt = 1;; ++attempt) {
        sendCommand(s, radio::kFilterWidthQuery);
        pause(s);
        readReply(s);
        const auto width = answerDigits(s.replyText, radio::kFilterWidthQuery, 4);  // "BW0240;"
        if (attempt == kWidthReadTries) {
            // No answer: assume the usual width, 2.40 kHz (1.00 kHz in CW).
            s.filterWidth = s.modeCode == kModeCw ? 100 : 240;
            break;
        }
        if (width) {
            // All four digits, in tens of hertz: "BW2200;" is 22 kHz (AM, FM).
            s.filterWidth = numberOf(*width);
            break;
        }
    }
    speakFilterWidth(s);
}

void powerKey(PanelState& s) {
    playPrompt(s, "Power");
    s.inputMode = InputMode::Power;
    // Built as the power command would be; speakPower reads the digits from it.
    s.commandText = radio::powerCommand(s.powerLevel);
    speakPower(s);
}

void rfGainKey(PanelState& s) {
    playPrompt(s, "rf");
    s.inputMode = InputMode::RfGain;
}

void afGainKey(PanelState& s) {
    s.inputMode = InputMode::AfGain;
    playPrompt(s, "ag");
}

void nbLevelKey(PanelState& s) {
    if (s.nbLevelEnabled != 2) {
        return;
    }
    playPrompt(s, "nb");
    playPrompt(s, "lev");
    s.inputMode = InputMode::NbLevel;
}

bool audioPeakFilterKey(PanelState& s) {
    if (s.modeCode != kModeCw || modelOf(s).notchIsApfInCw) {
        return false;
    }
    sendCommand(s, radio::kIconQuery);
    std::optional<std::string> status;
    for (int read = 0; read < kIconReadTries && !status; ++read) {
        pause(s);
        readReply(s);
        status = answerBytes(s.replyText, radio::kIconQuery, 5);  // "IC" and five status bytes
    }
    if (!status) {
        // No reading: nothing is switched, and the operator hears why.
        playPrompt(s, "apf");
        playPrompt(s, "noread");
        return false;
    }
    const auto icons = static_cast<unsigned char>((*status)[2]);
    const bool on = (icons & radio::kIconApf) != 0;
    playPrompt(s, "apf");
    if (on) {
        s.commandText = radio::kApfOff;
        playPrompt(s, "off");
        s.apfOn = 0;
    } else {
        s.commandText = radio::kApfOn;
        playPrompt(s, "on");
        s.apfOn = 1;
    }
    sendCommand(s);
    showFunctions(s);
    return true;
}

void monitorKey(PanelState& s) {
    playPrompt(s, "mon");
    if (s.monitorOn == 0) {
        playPrompt(s, "on");
        sendCommand(s, radio::kMonitorQuery);
        pause(s);
        readReply(s);
        if (const auto level = answerDigits(s.replyText, radio::kMonitorQuery, 3)) {  // "ML025;"
            s.monitorLevel = *level;
            if (s.monitorLevel == "000") {
                s.monitorLevel = s.savedMonitorLevel;
            }
            s.commandText = "ML" + s.monitorLevel;
        }
        // Without an answer commandText still holds the query as sent, and
        // it goes out once more.
    } else {
        playPrompt(s, "off");
        s.savedMonitorLevel = s.monitorLevel;
        s.commandText = "ML000";
    }
    sendCommand(s);
    s.monitorOn = 1 - s.monitorOn;
}

void tunerKey(PanelState& s) {
    if (s.atuInstalled == 0) {
        return;
    }
    playPrompt(s, "tuner");
    sendCommand(s, radio::kTunerMenu);
    if (s.atuAuto == 0) {
        playPrompt(s, "on");
        sendCommand(s, radio::menuValueCommand(2));
    } else {
        playPrompt(s, "off");
        sendCommand(s, radio::menuValueCommand(1));
    }
    sendCommand(s, radio::kLeaveMenu);
    s.atuAuto = 1 - s.atuAuto;
}

void optionsKey(PanelState& s) {
    playPrompt(s, "options");
    const struct {
        int on;
        const char* name;
    } functions[] = {
        {s.preampOn, "preamp"}, {s.attenuatorOn, "at"}, {s.nbOn, "nb"},
        {s.nrOn, "nr"},         {s.notchOn, "notch"},   {s.apfOn, "apf"},
    };
    for (const auto& f : functions) {
        if (f.on != 0) {
            playPrompt(s, f.name);
            playPrompt(s, "on");
        }
    }
    playPrompt(s, "tuner");
    playPrompt(s, "is");
    playPrompt(s, s.atuAuto == 1 ? "on" : "off");
}

bool meterKey(PanelState& s) {
    if (s.tuning == 1 || s.transmitState > 0) {
        if (s.swrUnknown == 0 && s.swrText.empty()) {
            // No reading taken yet in this transmission: ask now, which also
            // tells a radio whose firmware has no "SW" (it answers "?").
            if (const auto swr = askRadio(s, radio::kSwrQuery, 3)) {
                s.swrText = *swr;
            } else if (lastFrame(s.replyText.view(), "?")) {
                s.swrUnknown = 1;
            }
        }
        if (s.swrUnknown == 1 || s.swrText.empty()) {
            // Firmware without "SW", or no answer: there is no reading to
            // give, and a ratio without digits would sound like 1:1.
            playPrompt(s, "SWR");
            playPrompt(s, "noread");
        } else {
            speakSwr(s);
        }
        return false;
    }
    const RadioModel& model = modelOf(s);
    if (s.modeCode == kModeCw && model.bargraphTellsRxTx) {
        // The operator may have switched the K3's CW tuning aid since the
        // last look; while it is on, the bars are not S units.
        sendCommand(s, model.extendedModeOn);
        askDisplayIcons(s);
        sendExtendedModeOff(s, model.extendedModeOff);
    }
    if (showsTuningAid(s)) {
        playPrompt(s, "s.wav");
        playPrompt(s, "noread");
        return true;
    }
    speakSMeter(s);
    return true;
}

}  // namespace vorlin
