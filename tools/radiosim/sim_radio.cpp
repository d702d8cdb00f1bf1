#include "sim_radio.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace radiosim {

namespace {

bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The digits after the two command letters, when there are exactly `count`.
bool digitsAfter(const std::string& command, size_t count, long& value) {
    const std::string rest = command.substr(2);
    if (rest.size() != count || !allDigits(rest)) {
        return false;
    }
    value = std::stol(rest);
    return true;
}

std::string format(const char* pattern, long value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

}  // namespace

bool parseModel(const std::string& text, Model& model) {
    std::string lower;
    for (char c : text) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "k3") {
        model = Model::K3;
    } else if (lower == "kx2") {
        model = Model::KX2;
    } else if (lower == "kx3") {
        model = Model::KX3;
    } else {
        return false;
    }
    return true;
}

const char* modelName(Model model) {
    switch (model) {
        case Model::K3:
            return "K3";
        case Model::KX2:
            return "KX2";
        case Model::KX3:
            return "KX3";
    }
    return "?";
}

SimRadio::SimRadio(Model model) : model_(model) {
    // Menus the panel touches, and a range of others with value 0 so that
    // any entry up to 120 can be read and set; above that the radio has none.
    for (int n = 1; n <= 120; ++n) {
        state_.menus[n] = 0;
    }
    state_.menus[7] = 100;  // KX2 repeater offset, kHz
    state_.menus[21] = 70;
    state_.menus[23] = 2;  // antenna tuner: 0 not fitted, 1 bypassed, 2 automatic
}

std::string SimRadio::handle(const std::string& command) {
    if (command.size() < 2) {
        return "?;";
    }
    const std::string letters = command.substr(0, 2);
    // Commands that are the same with or without parameters.
    if (command == "TX") {
        state_.transmitting = true;
        return {};
    }
    if (command == "RX") {
        state_.transmitting = false;
        state_.tuning = false;
        return {};
    }
    if (letters == "SW" && command.size() > 3 && (command[2] == 'T' || command[2] == 'H')) {
        const std::string number = command.substr(3);
        if (!allDigits(number)) {
            return "?;";
        }
        pressSwitch(command[2] == 'H', std::stoi(number));
        return {};
    }
    if (letters == "RV" && command.size() == 3) {
        return command + "05.67;";
    }
    if (command.size() == 2) {
        return query(command);
    }
    return set(command) ? std::string{} : std::string("?;");
}

std::string SimRadio::query(const std::string& c) {
    const RadioState& s = state_;
    if (c == "FA") {
        return format("FA%011ld;", s.vfoA);
    }
    if (c == "FB") {
        return format("FB%011ld;", s.vfoB);
    }
    if (c == "OM") {
        switch (model_) {
            case Model::K3:
                return "OM APXSDFfLVR--;";
            case Model::KX2:
                return "OM APF---TBXI01;";
            case Model::KX3:
                return "OM APF---TBXI02;";
        }
    }
    if (c == "ID") {
        return "ID017;";
    }
    if (c == "PS") {
        return "PS1;";
    }
    if (c == "AI") {
        return format("AI%ld;", s.autoInfo);
    }
    if (c == "K2") {
        return format("K2%ld;", s.extendedK2);
    }
    if (c == "K3") {
        return format("K3%ld;", s.extendedK3);
    }
    if (c == "IF") {
        return infoAnswer();
    }
    if (c == "DS") {
        return displayAnswer();
    }
    if (c == "IC") {
        return iconAnswer();
    }
    if (c == "BG") {
        int value = s.sMeter + (s.preamp ? 2 : 0) - (s.attenuator ? 2 : 0);
        return format("BG%02ld;", std::clamp(value, 0, 21));
    }
    if (c == "SW") {
        return format("SW%03ld;", (s.transmitting || s.tuning) ? s.swr : 10);
    }
    if (c == "MD") {
        return format("MD%ld;", s.mode);
    }
    if (c == "PA") {
        return format("PA%ld;", s.preamp);
    }
    if (c == "RA") {
        return format("RA%02ld;", s.attenuator);
    }
    if (c == "NB") {
        return format("NB%ld;", s.noiseBlanker);
    }
    if (c == "NL") {
        return format("NL%02ld", s.nbLevelDsp) + format("%02ld;", s.nbLevelIf);
    }
    if (c == "PC") {
        return format("PC%03ld;", s.power);
    }
    if (c == "AG") {
        return format("AG%03ld;", s.afGain);
    }
    if (c == "RG") {
        return format("RG%03ld;", s.rfGain);
    }
    if (c == "SQ") {
        return format("SQ%03ld;", s.squelch);
    }
    if (c == "KS") {
        return format("KS%03ld;", s.keyerSpeed);
    }
    if (c == "ML") {
        return format("ML%03ld;", s.monitorLevel);
    }
    if (c == "BW") {
        return format("BW%04ld;", s.bandwidth);
    }
    if (c == "AP") {
        return format("AP%ld;", s.apf);
    }
    if (c == "FT") {
        return format("FT%ld;", s.txVfo);
    }
    if (c == "FR") {
        return format("FR%ld;", s.rxVfo);
    }
    if (c == "RO") {
        return "RO" + s.offsetText + ";";
    }
    if (c == "MN") {
        return format("MN%03ld;", s.selectedMenu);
    }
    if (c == "MP") {
        auto it = s.menus.find(s.selectedMenu);
        if (it == s.menus.end()) {
            return "?;";
        }
        return format("MP%03ld;", it->second);
    }
    if (c == "DB") {
        if (s.dbSelector == 0) {
            return format("DB%8ld;", s.vfoB / 10);
        }
        return "DB13.8 V;";
    }
    return "?;";
}

bool SimRadio::set(const std::string& c) {
    RadioState& s = state_;
    const std::string letters = c.substr(0, 2);
    long v = 0;
    auto setDigits = [&](size_t count, long low, long high, auto&& apply) {
        if (!digitsAfter(c, count, v) || v < low || v > high) {
            return false;
        }
        apply(v);
        return true;
    };
    if (letters == "FA") {
        return setDigits(11, 0, 99999999999L, [&](long x) { s.vfoA = x; });
    }
    if (letters == "FB") {
        return setDigits(11, 0, 99999999999L, [&](long x) { s.vfoB = x; });
    }
    if (letters == "MD") {
        return setDigits(1, 1, 9, [&](long x) { s.mode = static_cast<int>(x); });
    }
    if (letters == "PA") {
        return setDigits(1, 0, 1, [&](long x) { s.preamp = static_cast<int>(x); });
    }
    if (letters == "RA") {
        return setDigits(2, 0, 1, [&](long x) { s.attenuator = static_cast<int>(x); });
    }
    if (letters == "NB") {
        return setDigits(1, 0, 1, [&](long x) { s.noiseBlanker = static_cast<int>(x); });
    }
    if (letters == "NL") {
        return setDigits(4, 0, 2121, [&](long x) {
            s.nbLevelDsp = static_cast<int>(x / 100);
            s.nbLevelIf = static_cast<int>(x % 100);
        });
    }
    if (letters == "PC") {
        // The KX3 takes a fourth digit for its power range; the level is the first three.
        if (c.size() == 6 && allDigits(c.substr(2))) {
            s.power = std::stoi(c.substr(2, 3));
            return true;
        }
        return setDigits(3, 0, 110, [&](long x) { s.power = static_cast<int>(x); });
    }
    if (letters == "AG") {
        return setDigits(3, 0, 255, [&](long x) { s.afGain = static_cast<int>(x); });
    }
    if (letters == "RG") {
        return setDigits(3, 0, 255, [&](long x) { s.rfGain = static_cast<int>(x); });
    }
    if (letters == "SQ") {
        return setDigits(3, 0, 29, [&](long x) { s.squelch = static_cast<int>(x); });
    }
    if (letters == "KS") {
        return setDigits(3, 8, 100, [&](long x) { s.keyerSpeed = static_cast<int>(x); });
    }
    if (letters == "ML") {
        return setDigits(3, 0, 60, [&](long x) { s.monitorLevel = static_cast<int>(x); });
    }
    if (letters == "BW") {
        return setDigits(4, 5, 400, [&](long x) { s.bandwidth = static_cast<int>(x); });
    }
    if (letters == "AP") {
        return setDigits(1, 0, 1, [&](long x) { s.apf = static_cast<int>(x); });
    }
    if (letters == "FT") {
        return setDigits(1, 0, 1, [&](long x) { s.txVfo = static_cast<int>(x); });
    }
    if (letters == "FR") {
        return setDigits(1, 0, 1, [&](long x) { s.rxVfo = static_cast<int>(x); });
    }
    if (letters == "AI") {
        return setDigits(1, 0, 3, [&](long x) { s.autoInfo = static_cast<int>(x); });
    }
    if (letters == "K2") {
        return setDigits(1, 0, 3, [&](long x) { s.extendedK2 = static_cast<int>(x); });
    }
    if (letters == "K3") {
        return setDigits(1, 0, 1, [&](long x) { s.extendedK3 = static_cast<int>(x); });
    }
    if (letters == "PS") {
        return setDigits(1, 0, 1, [&](long) {});
    }
    if (letters == "MN") {
        return setDigits(3, 0, 255, [&](long x) { s.selectedMenu = static_cast<int>(x); });
    }
    if (letters == "MP") {
        auto it = s.menus.find(s.selectedMenu);
        if (it == s.menus.end()) {
            return false;
        }
        return setDigits(3, 0, 255, [&](long x) { it->second = static_cast<int>(x); });
    }
    if (letters == "DB") {
        return setDigits(2, 0, 99, [&](long x) { s.dbSelector = static_cast<int>(x); });
    }
    if (letters == "RO") {
        const std::string rest = c.substr(2);
        if (rest.size() != 5 || (rest[0] != '+' && rest[0] != '-') || !allDigits(rest.substr(1))) {
            return false;
        }
        s.offsetText = rest;
        return true;
    }
    return false;
}

bool SimRadio::pressSwitch(bool hold, int number) {
    RadioState& s = state_;
    // Each model's switch numbers: noise reduction, notch, tune, end of a
    // tune, spot, repeater offset.
    struct Switches {
        bool nrHold;
        int nr;
        bool notchHold;
        int notch;
        int tune;
        int tuneEnd;
        int spot;
        int offset;
        int offsetAlso;
    };
    static const Switches k3{false, 34, false, 32, 19, 19, 42, 17, 0};
    static const Switches kx2{true, 19, true, 27, 20, 16, 28, 18, 17};
    static const Switches kx3{true, 19, true, 20, 44, 16, 28, 14, 0};
    const Switches& sw = model_ == Model::K3 ? k3 : (model_ == Model::KX2 ? kx2 : kx3);

    if (hold == sw.nrHold && number == sw.nr) {
        s.noiseReduction = 1 - s.noiseReduction;
        return true;
    }
    if (hold == sw.notchHold && number == sw.notch) {
        // The KX2 has no manual notch in CW: the switch runs its audio peak filter.
        if (model_ == Model::KX2 && (s.mode == 3 || s.mode == 7)) {
            s.apf = 1 - s.apf;
        } else {
            s.notch = 1 - s.notch;
        }
        return true;
    }
    if (!hold && number == sw.tune) {
        s.tuning = !s.tuning;
        return true;
    }
    if (hold && number == sw.tuneEnd) {
        s.tuning = false;
        return true;
    }
    if (!hold && number == sw.spot) {
        return true;
    }
    if (hold && (number == sw.offset || (sw.offsetAlso != 0 && number == sw.offsetAlso))) {
        s.offset = (s.offset + 1) % 3;
        return true;
    }
    return false;
}

std::string SimRadio::infoAnswer() const {
    const RadioState& s = state_;
    // "IF", frequency, five blanks, RIT/XIT offset, RIT on, XIT on, a blank,
    // memory channel, TX flag, mode, VFO, scan, split, two flags, "1", a blank.
    std::string a = format("IF%011ld", s.vfoA);
    a += "     ";
    a += "+0000";
    a += "00";
    a += " ";
    a += "00";
    a += (s.transmitting || s.tuning) ? "1" : "0";
    a += std::to_string(s.mode % 10);
    a += "0";
    a += "0";
    a += s.txVfo == 1 ? "1" : "0";
    a += "00";
    a += "1";
    a += " ";
    a += ";";
    return a;
}

std::string SimRadio::displayAnswer() const {
    const RadioState& s = state_;
    // Eight display characters, an attribute byte and the icon byte; bit 7 is
    // always set in both so that neither can be mistaken for a ";".
    std::string a = "DS";
    a += format("%8ld", (s.vfoA / 10) % 100000000);
    a += static_cast<char>(0x80);
    a += static_cast<char>(0x80 | (s.noiseReduction ? 4 : 0) | (s.notch ? 2 : 0));
    a += ";";
    return a;
}

std::string SimRadio::iconAnswer() const {
    const RadioState& s = state_;
    std::string a = "IC";
    a += static_cast<char>(0x80 | (s.transmitting || s.tuning ? 1 : 0));
    a += static_cast<char>(0x80);
    a += static_cast<char>(0x80 | (s.apf ? 32 : 0));
    a += static_cast<char>(0x80 | (s.offset == 2 ? 2 : 0) | (s.offset == 1 ? 1 : 0));
    a += static_cast<char>(0x80);
    a += ";";
    return a;
}

}  // namespace radiosim
