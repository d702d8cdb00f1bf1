#include "speech/spoken_values.h"

#include <array>
#include <string>

#include "speech/speech.h"

namespace vorlin {

namespace {

void sayCharacter(PanelState& s, char c) {
    playPrompt(s, std::string(1, c));
}

}  // namespace

void speakFrequency(PanelState& s) {
    Text copy = s.frequencyText;
    if (copy.empty() || s.connected == 0) {
        playPrompt(s, "nc");
        return;
    }
    if (s.splitState > 0 && s.repeaterState == 0 && s.inputMode == InputMode::Idle) {
        playPrompt(s, "vfob");
    }
    // Below 10 MHz the text has one blank too many in front; the first two
    // characters are never spoken.
    if (realNumberOf(copy.view()) < 10) {
        copy = copy.mid(2);
    }
    bool pointSeen = false;
    for (int pos = 3; pos <= copy.length(); ++pos) {
        const char c = copy.at(pos);
        if (c == '.') {
            playPrompt(s, "point");
        } else {
            sayCharacter(s, c);
        }
        if (c == '.') {
            pointSeen = true;
        }
        // Trailing zeros are not spoken: "14.074000" ends after the "4", and
        // "14.000000" before the point. The MHz digits are always spoken in
        // full, so 10 MHz stays "1", "0" and is not cut to "1".
        const std::string rest = copy.mid(pos + 1);
        const auto firstNonBlank = rest.find_first_not_of(' ');
        const bool onlyFractionLeft =
            pointSeen || firstNonBlank == std::string::npos || rest[firstNonBlank] == '.';
        if (onlyFractionLeft && realNumberOf(rest) == 0) {
            break;
        }
    }
    playPrompt(s, "mhz");
}

void speakMode(PanelState& s) {
    switch (s.modeCode) {
        case kModeFmNarrow:
            playPrompt(s, "fm.wav");
            playPrompt(s, "nar");
            break;
        case kModeFm:
            playPrompt(s, "fm.wav");
            break;
        case kModeAm:
            playPrompt(s, "am.wav");
            break;
        case kModeCw:
            playPrompt(s, "cw.wav");
            break;
        case kModeUsb:
            playPrompt(s, "usb.wav");
            break;
        case kModeLsb:
            playPrompt(s, "lsb.wav");
            break;
        default:
            break;
    }
    if (s.repeaterState > 0) {
        playPrompt(s, "repeater.wav");
    }
}

void speakFilterWidth(PanelState& s) {
    playPrompt(s, "bw");
    // filterWidth is in tens of hertz: 240 is 2.40 kHz, spoken "2", "point", "4".
    const int width = s.filterWidth < 0 ? 0 : s.filterWidth;
    if (width < 10) {
        // Below 100 Hz the hundredths carry the value: 50 Hz is 0.05 kHz.
        playPrompt(s, "0");
        playPrompt(s, "point");
        playPrompt(s, "0");
        sayCharacter(s, static_cast<char>('0' + width));
        playPrompt(s, "khz");
        return;
    }
    // Whole kilohertz (two digits from 10 kHz, an AM or FM width), then tenths.
    for (const char c : std::to_string(width / 100)) {
        sayCharacter(s, c);
    }
    playPrompt(s, "point");
    sayCharacter(s, static_cast<char>('0' + (width / 10) % 10));
    playPrompt(s, "khz");
}

void speakPower(PanelState& s) {
    // commandText is the power command just built: "PC" and three digits of
    // watts. Leading zeros are not said; the last digit always is.
    int from = 3;
    while (from < 5 && s.commandText.at(from) == '0') {
        ++from;
    }
    for (int at = from; at <= 5; ++at) {
        sayCharacter(s, s.commandText.at(at));
    }
    playPrompt(s, "watts");
}

void speakBand(PanelState& s) {
    static constexpr std::array<const char*, 13> kBandNames = {"",   "160", "80", "60", "40", "30", "20",
                                                               "17", "15",  "12", "10", "6",  "un"};
    if (s.bandIndex < 1 || s.bandIndex > 12) {
        return;
    }
    playPrompt(s, kBandNames[static_cast<std::size_t>(s.bandIndex)]);
    if (s.bandIndex <= 11) {
        playPrompt(s, "metres");
    }
}

void speakSwr(PanelState& s) {
    // With automatic announcement on, only the first reading is said in full;
    // while transmitting by key it is always said in full.
    const bool longForm = s.swrReport < 2 || s.transmitState > 0;
    if (longForm) {
        playPrompt(s, "SWR");
    }
    if (static_cast<unsigned char>(s.swrText.at(1)) > '0') {
        playPrompt(s, "g10");
    } else {
        sayCharacter(s, s.swrText.at(2));
        playPrompt(s, "point");
        sayCharacter(s, s.swrText.at(3));
    }
    if (longForm) {
        playPrompt(s, "21");
    }
    if (s.swrReport == 1) {
        s.swrReport = 2;
    }
}

void speakSMeter(PanelState& s) {
    playPrompt(s, "s.wav");
    if (!s.sMeterText.empty()) {
        playPrompt(s, s.sMeterText + ".wav");
    }
    if (s.sMeterValue > 9) {
        playPrompt(s, "plus");
    }
}

}  // namespace vorlin
