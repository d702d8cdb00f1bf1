#include "sim_radio.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

namespace radiosim {

namespace {

// A front-panel switch as the SWT (tap) and SWH (hold) commands name it.
struct Switch {
    bool hold;
    int number;
    bool operator==(const Switch&) const = default;
};

// One row of a model's switch table in the programmer's reference: the
// number, what a tap does and what a hold does ("" where the table says n/a).
struct SwitchRow {
    int number;
    const char* tap;
    const char* hold;
};

// The amateur bands by their BN numbers 00-10, with the edges that tell
// which band a frequency is in.
struct Band {
    const char* name;
    long low;
    long high;
};
constexpr std::array<Band, 11> kBands{{{"160 m", 1800000, 2000000},
                                       {"80 m", 3500000, 4000000},
                                       {"60 m", 5250000, 5450000},
                                       {"40 m", 7000000, 7300000},
                                       {"30 m", 10100000, 10150000},
                                       {"20 m", 14000000, 14350000},
                                       {"17 m", 18068000, 18168000},
                                       {"15 m", 21000000, 21450000},
                                       {"12 m", 24890000, 24990000},
                                       {"10 m", 28000000, 29700000},
                                       {"6 m", 50000000, 54000000}}};

// The band a frequency belongs to: the one that holds it, else the nearest
// (the reference: out of range, the radio goes to the closest band).
int bandOf(long hz) {
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < kBands.size(); ++i) {
        const long distance = hz < kBands[i].low ? kBands[i].low - hz : std::max(0L, hz - kBands[i].high);
        if (bestDistance < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

// A menu entry that takes a mode out of the mode selections: its MN number
// and the bit MP reads and sets it by (the reference's "MP special cases",
// 0/1 = disabled/enabled); bit 0 where MP does not reach the entry.
struct ModeMenu {
    int entry;
    int bit;
};

// Everything that differs between the three radios, one record per model.
// A function the model lacks is an empty optional.
struct ModelFacts {
    const char* name;
    const char* optionModules;  // OM answer with every option fitted
    std::vector<SwitchRow> switches;
    Switch xmit;                    // keys and unkeys the transmitter
    Switch tune;                    // a carrier at tune power until it is ended
    Switch atuTune;                 // the tuner tunes, transmitting, then stops
    std::optional<Switch> atuMode;  // tuner automatic or bypassed
    Switch noiseReduction;
    Switch notch;
    bool notchIsApfInCw;  // KX2 "APF/AN": audio peak filter in CW, auto-notch otherwise
    std::optional<Switch> spot;
    std::optional<Switch> alt;  // steps the repeater offset
    Switch split;
    bool hasFm;
    std::optional<ModeMenu> fmMode;      // FM MODE
    std::optional<ModeMenu> amMode;      // AM MODE
    bool dsIconsDocumented;              // DS's last byte under K31 is the reference's K3 icon byte
    std::map<int, int> mpMenus;          // entries MP reaches, with their power-up values
    bool bargraphTellsRxTx;              // BGnnR / BGnnT
    std::optional<Switch> cwt;           // the CW tuning aid on and off
    bool bargraphIsCwtInCw;              // BG in CW with CWT on: the tuning aid, 00-09
    std::array<int, 11> powerTopByBand;  // PC's top by band without the amplifier, watts
    int powerTopWithAmplifier;

    int powerTop(int band, bool amplifier) const {
        return amplifier ? powerTopWithAmplifier : powerTopByBand[static_cast<size_t>(band)];
    }
};

constexpr int kTunerMenu = 23;  // K3 "KAT3", KX3 and KX2 "ATU MD": 0 none, 1 bypass, 2 automatic
constexpr int kTunerBypassed = 1;
constexpr int kTunerAuto = 2;
// RPT OFS: the repeater offset in 20 kHz units (Wizkers); 600 kHz at
// power-up, the K3 manual's default.
constexpr int kRepeaterOffsetMenu = 7;
constexpr int kRepeaterOffsetDefault = 600 / 20;

const ModelFacts& factsOf(Model model) {
    static const ModelFacts k3{
        "K3",
        "OM APXSDFfLVR--;",
        {{9, "BAND-", "VOX"},      {10, "BAND+", "QSK"},     {17, "MODE-", "ALT"},
         {18, "MODE+", "TEST"},    {14, "MENU", "CONFIG"},   {16, "XMIT", "TUNE"},
         {25, "RX ANT", ""},       {8, "DISP", "METER"},     {19, "ATU TUNE", "ATU"},
         {26, "ANT", "ANT NAME"},  {58, "SHIFT/LO", "NORM"}, {59, "WIDTH/HI", "I/II"},
         {57, "SPD/MIC", "DELAY"}, {56, "CMP/PWR", "MON"},   {41, "FREQ ENT", "SCAN"},
         {49, "FINE", "COARSE"},   {50, "RATE", "LOCK"},     {48, "SUB", "DVRSTY"},
         {11, "A/B", "BSET"},      {12, "REV", ""},          {13, "A->B", "SPLIT"},
         {24, "PRE", "ATT"},       {27, "AGC", "OFF"},       {29, "XFIL", "DUAL PB/APF"},
         {33, "NB", "LEVEL"},      {34, "NR", "ADJ"},        {32, "NTCH", "MANUAL"},
         {42, "SPOT", "PITCH"},    {40, "CWT", "TEXT DEC"},  {43, "AFX", "DATA MD"},
         {15, "V->M", "AF REC"},   {23, "M->V", "AF PLAY"},  {21, "M1", "M1-RPT"},
         {31, "M2", "M2-RPT"},     {35, "M3", "M3-RPT"},     {39, "M4", "M4-RPT"},
         {37, "REC", "MSG BANK"},  {45, "RIT", "PF1"},       {47, "XIT", "PF2"},
         {53, "CLR", ""}},
        {false, 16},
        {true, 16},
        {false, 19},
        Switch{true, 19},
        {false, 34},
        {false, 32},
        false,
        Switch{false, 42},
        Switch{true, 17},
        {true, 13},
        true,
        ModeMenu{18, 0},  // CONFIG:FM MODE, not marked for MP
        std::nullopt,     // no AM MODE entry
        true,
        {{kRepeaterOffsetMenu, kRepeaterOffsetDefault}, {kTunerMenu, kTunerAuto}},
        true,
        Switch{false, 40},
        true,
        {12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12},
        110,
    };
    static const ModelFacts kx3{
        "KX3",
        "OM APF---TBXI02;",
        {{8, "BAND+", "RCL"},     {41, "BAND-", "STORE"},   {10, "FREQ ENT", "SCAN"}, {11, "MSG", "REC"},
         {44, "ATU TUNE", "ANT"}, {16, "XMIT", "TUNE"},     {32, "AF/RF-SQL", "MON"}, {19, "PRE", "NR"},
         {27, "ATTN", "NB"},      {20, "APF", "NTCH"},      {28, "SPOT", "CWT"},      {21, "CMP", "PITCH"},
         {29, "DLY", "VOX"},      {33, "PBT I/II", "NORM"}, {14, "MODE", "ALT"},      {17, "DATA", "TEXT"},
         {18, "RIT", "PF1"},      {12, "RATE", "KHZ"},      {34, "KEYER/MIC", "PWR"}, {24, "A/B", "REV"},
         {25, "A->B", "SPLIT"},   {26, "XIT", "PF2"},       {9, "DISP", "MENU"},      {35, "OFS/B", "CLR"}},
        {false, 16},
        {true, 16},
        {false, 44},
        std::nullopt,
        {true, 19},
        {true, 20},
        false,
        Switch{false, 28},
        Switch{true, 14},
        {true, 25},
        true,
        ModeMenu{18, 0x80},
        ModeMenu{126, 0x40},
        false,  // given the K3's bits here; RadioSetup::dsWithoutNrNotch takes two away
        {{kRepeaterOffsetMenu, kRepeaterOffsetDefault}, {21, 70}, {kTunerMenu, kTunerAuto}},
        false,
        Switch{true, 28},
        false,
        {15, 12, 12, 12, 12, 12, 12, 15, 15, 15, 15},  // 17 m: not named by the reference
        110,
    };
    static const ModelFacts kx2{
        "KX2",
        "OM APF---TBXI01;",
        {{32, "AF GAIN/MON", "NB"},
         {19, "PRE/ATTN", "NR"},
         {27, "FIL", "APF/AN"},
         {20, "ATU", "PFN"},
         {16, "XMIT", "TUNE"},
         {34, "KYR-SPT/MIC", "PWR"},
         {26, "DATA", "TEXT"},
         {11, "MSG", "REC"},
         {41, "RATE", "FREQ/SCAN"},
         {8, "MODE", "RCL"},
         {14, "BAND", "STORE"},
         {44, "A/B", "A>B"},
         {18, "RIT", "SPLIT"},
         {9, "DISP", "MENU"},
         {35, "OFS/B", "CLR"}},
        {false, 16},
        {true, 16},
        {false, 20},
        std::nullopt,
        {true, 19},
        {true, 27},
        true,
        std::nullopt,  // no switch 28, and the reference gives no spot switch for CAT
        std::nullopt,  // no switch 17; its hold of 18 is SPLIT
        {true, 18},
        false,
        std::nullopt,  // no FM at all
        ModeMenu{126, 0x40},
        false,
        {{kTunerMenu, kTunerAuto}},
        false,
        std::nullopt,  // CWT is a menu entry on the KX2
        false,
        {15, 12, 12, 12, 12, 12, 12, 15, 15, 15, 15},  // 17 m: not named by the reference
        110,
    };
    switch (model) {
        case Model::K3:
            return k3;
        case Model::KX3:
            return kx3;
        case Model::KX2:
            break;
    }
    return kx2;
}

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

std::string upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

bool parseLineFaults(const std::string& text, LineFaults& faults) {
    LineFaults read;
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '#') {
            pos = text.find('\n', pos);
            if (pos == std::string::npos) {
                break;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++pos;
            continue;
        }
        size_t end = text.find_first_of(" \t\r\n#", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(pos, end - pos);
        pos = end;
        if (word == "silent") {
            read.silent = true;
        } else if (word == "slow") {
            read.slow = true;
        } else if (word == "garbage") {
            read.garbage = true;
        } else if (word == "noise") {
            read.noise = true;
        } else if (word == "split") {
            read.split = true;
        } else if (word == "cut") {
            read.cut = true;
        } else if (word.rfind("delay-ms=", 0) == 0 && word.size() > 9 && word.size() < 15 &&
                   word.find_first_not_of("0123456789", 9) == std::string::npos) {
            read.delayMs = std::stoi(word.substr(9));
        } else {
            return false;
        }
    }
    faults = read;
    return true;
}

bool parseModel(const std::string& text, Model& model) {
    const std::string name = upper(text);
    if (name == "K3") {
        model = Model::K3;
    } else if (name == "KX2") {
        model = Model::KX2;
    } else if (name == "KX3") {
        model = Model::KX3;
    } else {
        return false;
    }
    return true;
}

const char* modelName(Model model) {
    return factsOf(model).name;
}

std::optional<std::string> setupMismatch(Model model, const RadioSetup& setup) {
    const ModelFacts& m = factsOf(model);
    const std::string name = m.name;
    if (setup.fmOff && !m.fmMode) {
        return "the " + name + " has no FM MODE menu entry (and no FM)";
    }
    if (setup.amOff && !m.amMode) {
        return "the " + name + " has no AM MODE menu entry";
    }
    if (setup.dsWithoutNrNotch && m.dsIconsDocumented) {
        return "the reference documents the NR and notch bits of the " + name + "'s DS byte";
    }
    return std::nullopt;
}

const char* carrierName(Carrier carrier) {
    switch (carrier) {
        case Carrier::Tx:
            return "TX";
        case Carrier::Tune:
            return "TUNE";
        case Carrier::Atu:
            return "ATU";
        case Carrier::None:
            break;
    }
    return "none";
}

SimRadio::SimRadio(Model model, const RadioSetup& setup, TimePoint start)
    : model_(model), setup_(setup), now_(start) {
    state_.menus = factsOf(model).mpMenus;
    if (!setup_.tunerFitted) {
        state_.menus[kTunerMenu] = 0;
    }
    state_.autoInfo = setup_.autoInfo;
    state_.cwt = setup_.cwtOn;
    state_.paInLine = setup_.amplifierFitted;
    // A model without the entry cannot switch the mode off.
    state_.fmMode = !(setup_.fmOff && factsOf(model).fmMode);
    state_.amMode = !(setup_.amOff && factsOf(model).amMode);
    if (setup_.knobStep.count() > 0) {
        nextKnobStep_ = start + setup_.knobStep;
    }
}

std::string SimRadio::handle(const std::string& raw, TimePoint now) {
    tick(now);
    if (bandChangeEnds_) {
        // "All command handling is deferred until this process is complete."
        waiting_.push_back(raw);
        return {};
    }
    return process(raw);
}

std::string SimRadio::process(const std::string& raw) {
    // The radio takes commands in either case and answers in upper case.
    const std::string c = upper(raw);
    if (c.size() < 2) {
        return "?;";
    }
    if (carrier_ != Carrier::None && refusedWhileTransmitting(c)) {
        return "?;";
    }
    const std::string letters = c.substr(0, 2);
    if (c == "TX") {
        // The reference: TX is ignored in the direct data modes, FSK D and PSK D.
        const bool directData = (state_.mode == 6 || state_.mode == 9) && state_.dataSubMode >= 2;
        if (carrier_ == Carrier::None && !directData) {
            if (atuTuneStarts_) {
                callOffAtuTune("by TX;");
            }
            startCarrier(Carrier::Tx, c);
        }
        return {};
    }
    if (c == "RX") {
        // "Terminates transmit in all modes": TUNE and an ATU tune too. The
        // flag may stay up a while as the radio stops (RadioSetup::txLinger).
        if (carrier_ != Carrier::None) {
            endCarrier("ended by RX;");
            if (setup_.txLinger.count() > 0) {
                txFlagFalls_ = now_ + setup_.txLinger;
            }
        } else if (atuTuneStarts_) {
            callOffAtuTune("by RX;");
        }
        return {};
    }
    if (c == "RC") {
        state_.ritXitOffset = 0;
        changed(Change::Info, false);
        return {};
    }
    if (letters == "SW" && c.size() > 2 && (c[2] == 'T' || c[2] == 'H')) {
        const std::string number = c.substr(3);
        if (number.size() != 2 || !allDigits(number)) {
            return "?;";
        }
        return pressSwitch(c, c[2] == 'H', std::stoi(number));
    }
    if (letters == "RV" && c.size() == 3) {
        return c + "05.67;";
    }
    if (c.size() == 2) {
        return query(c);
    }
    return set(c) ? std::string{} : std::string("?;");
}

// The reference says some commands cannot be handled safely while the radio
// is busy, such as transmitting, and are answered "?;" then, but names none.
// Hamlib's users saw a K3 refuse a mode change (MD) with "?;" while PTT was
// on. Refused here while any carrier is on (TX, TUNE, an ATU tune): menu
// access (MN and MP, queries too), mode and data sub-mode changes (MD, DT),
// split changes (FT, FR) and every switch press except those that end the
// carrier (pressSwitch sorts those out). Queries such as FA, IF, SW, BG and
// TQ keep answering, and RX always ends the carrier.
bool SimRadio::refusedWhileTransmitting(const std::string& c) const {
    const std::string letters = c.substr(0, 2);
    if (letters == "MN" || letters == "MP") {
        return true;
    }
    const bool isSet = c.size() > 2;
    return isSet && (letters == "MD" || letters == "DT" || letters == "FT" || letters == "FR");
}

std::string SimRadio::query(const std::string& c) const {
    const RadioState& s = state_;
    if (c == "FA") {
        return format("FA%011ld;", s.vfoA);
    }
    if (c == "FB") {
        return format("FB%011ld;", s.vfoB);
    }
    if (c == "OM") {
        std::string om = factsOf(model_).optionModules;
        if (!setup_.tunerFitted) {
            om[3] = '-';  // "A", the tuner, in the first position after "OM "
        }
        if (!setup_.amplifierFitted) {
            om[4] = '-';  // "P", the 100 W amplifier, in the second
        }
        return om;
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
        return bargraphAnswer();
    }
    if (c == "TQ") {
        return transmitFlag() ? "TQ1;" : "TQ0;";
    }
    if (c == "SW") {
        if (setup_.oldFirmware) {
            return "?;";  // SW came with K3 5.66, KX2 2.92, KX3 2.93
        }
        // The reading of the carrier on now, or of the last one.
        return format("SW%03ld;", carrier_ != Carrier::None ? s.swr : s.lastSwr);
    }
    if (c == "MD") {
        return format("MD%ld;", reportedMode());
    }
    if (c == "BN") {
        return format("BN%02ld;", bandOf(s.vfoA));
    }
    if (c == "DT") {
        return format("DT%ld;", s.dataSubMode);
    }
    if (c == "PA") {
        return format("PA%ld;", s.preamp);
    }
    if (c == "RA") {
        return format("RA%02ld;", s.attenuator);
    }
    if (c == "NB") {
        // The K2 extensions add a legacy "0" to the answer (not to the setting).
        return format(k2Extended() ? "NB%ld0;" : "NB%ld;", s.noiseBlanker);
    }
    if (c == "NL") {
        return format("NL%02ld", s.nbLevelDsp) + format("%02ld;", s.nbLevelIf);
    }
    if (c == "PC") {
        return powerAnswer();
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
        return s.split ? "FT1;" : "FT0;";
    }
    if (c == "FR") {
        return "FR0;";  // VFO A always receives
    }
    if (c == "RO") {
        return format("RO%+05ld;", s.ritXitOffset);
    }
    if (c == "RT") {
        return s.rit ? "RT1;" : "RT0;";
    }
    if (c == "XT") {
        return s.xit ? "XT1;" : "XT0;";
    }
    if (c == "MN") {
        return format("MN%03ld;", s.selectedMenu);
    }
    if (c == "MP") {
        int bit = 0;
        if (const bool* enabled = modeMenuAt(s.selectedMenu, bit)) {
            return format("MP%03ld;", *enabled ? bit : 0);
        }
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
        return setDigits(11, 0, 99999999999L, [&](long x) { setVfoA(x); });
    }
    if (letters == "BN") {
        // 11-24 are reserved and the transverter bands, which this radio lacks.
        return setDigits(2, 0, 10, [&](long x) {
            const int from = bandOf(s.vfoA);
            const int to = static_cast<int>(x);
            if (to != from) {
                const auto last = bandMemory_.find(to);
                setVfoA(last != bandMemory_.end() ? last->second : kBands[static_cast<size_t>(to)].low);
            }
        });
    }
    if (letters == "FB") {
        return setDigits(11, 0, 99999999999L, [&](long x) {
            s.vfoB = x;
            changed(Change::VfoB, false);
        });
    }
    if (letters == "MD") {
        const bool hasFm = factsOf(model_).hasFm;
        if (!digitsAfter(c, 1, v) || v < 1 || v == 8 || (v == 4 && !hasFm)) {
            return false;
        }
        if (modeSwitchedOff(static_cast<int>(v))) {
            // Out of the mode selections: the mode stays. Whether the radio
            // answers "?;" is not documented (RadioSetup::modeOffAnswer).
            notes_.push_back(std::string(v == 4 ? "FM" : "AM") + " is switched off in the menu: " + c +
                             "; leaves the mode");
            return setup_.modeOffAnswer == ModeOffAnswer::Ignore;
        }
        s.mode = static_cast<int>(v);
        changed(Change::Mode, false);
        return true;
    }
    if (letters == "DT") {
        return setDigits(1, 0, 3, [&](long x) { s.dataSubMode = static_cast<int>(x); });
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
        // Two pairs, each 00-21: the DSP blanker, then the K3's IF blanker.
        if (!digitsAfter(c, 4, v) || v / 100 > 21 || v % 100 > 21) {
            return false;
        }
        s.nbLevelDsp = static_cast<int>(v / 100);
        s.nbLevelIf = static_cast<int>(v % 100);
        return true;
    }
    if (letters == "PC") {
        return setPower(c);
    }
    if (letters == "AG") {
        return setLevel(c, 255, s.afGain);
    }
    if (letters == "RG") {
        return setLevel(c, 250, s.rfGain);
    }
    if (letters == "SQ") {
        return setLevel(c, 29, s.squelch);
    }
    if (letters == "KS") {
        return setDigits(3, 8, 50, [&](long x) { s.keyerSpeed = static_cast<int>(x); });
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
        // FT1 enters split "except when split is N/A"; a setting has no
        // answer, so the radio says nothing and stays out of split. FT0 (VFO
        // A transmits) leaves it: the reference's own CLEANUP macro turns
        // split off with "FT0;".
        return setDigits(1, 0, 1, [&](long x) { setSplit(x == 1); });
    }
    if (letters == "FR") {
        // The digit means nothing (VFO A always receives); any FR set cancels split.
        return setDigits(1, 0, 1, [&](long) { setSplit(false); });
    }
    if (letters == "RT") {
        return setDigits(1, 0, 1, [&](long x) {
            s.rit = x == 1;
            changed(Change::Info, false);
        });
    }
    if (letters == "XT") {
        return setDigits(1, 0, 1, [&](long x) {
            s.xit = x == 1;
            changed(Change::Info, false);
        });
    }
    if (letters == "AI") {
        return setDigits(1, 0, 3, [&](long x) {
            s.autoInfo = static_cast<int>(x);
            if (x == 0) {
                // Nothing more goes out, not even a frame held back.
                output_.erase(std::remove_if(output_.begin() + static_cast<std::ptrdiff_t>(outputSent_),
                                             output_.end(), [](const Sent& sent) { return sent.unasked; }),
                              output_.end());
                framesInChange_.clear();
                heldInfoDue_.reset();
            } else if (x == 1) {
                emitFrame(infoAnswer());  // AI1 set by a command sends an IF at once
            }
        });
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
        // The reference does not say what MN does with a number the model has
        // no entry for; it is selected here, and MP then answers "?;".
        return setDigits(3, 0, 255, [&](long x) { s.selectedMenu = static_cast<int>(x); });
    }
    if (letters == "MP") {
        int bit = 0;
        if (bool* enabled = modeMenuAt(s.selectedMenu, bit)) {
            // Only the entry's own bit is taken; the others are protected.
            return setDigits(3, 0, 255, [&](long x) { *enabled = (x & bit) != 0; });
        }
        auto it = s.menus.find(s.selectedMenu);
        if (it == s.menus.end()) {
            return false;
        }
        return setDigits(3, 0, 255, [&](long x) {
            // No range checking in most entries; a tuner that is not fitted stays "none".
            if (!(it->first == kTunerMenu && !setup_.tunerFitted)) {
                it->second = static_cast<int>(x);
            }
        });
    }
    if (letters == "DB") {
        return setDigits(2, 0, 99, [&](long x) { s.dbSelector = static_cast<int>(x); });
    }
    if (letters == "RO") {
        // ROsnnnn: the RIT/XIT offset in hertz; a blank may stand for "+".
        const std::string rest = c.substr(2);
        if (rest.size() != 5 || (rest[0] != '+' && rest[0] != '-' && rest[0] != ' ') ||
            !allDigits(rest.substr(1))) {
            return false;
        }
        const int hertz = std::stoi(rest.substr(1));
        s.ritXitOffset = rest[0] == '-' ? -hertz : hertz;
        changed(Change::Info, false);
        return true;
    }
    return false;
}

// A level of three digits, 0 to `top`. Above the top the reference does not
// say what the radio does: it takes the top, or refuses (RadioSetup).
bool SimRadio::setLevel(const std::string& c, int top, int& level) {
    long v = 0;
    if (!digitsAfter(c, 3, v)) {
        return false;
    }
    if (v > top) {
        if (setup_.overRange == OverRange::Refuse) {
            return false;
        }
        v = top;
    }
    level = static_cast<int>(v);
    return true;
}

// PCnnn; sets whole watts. PCnnnx; (the K22 form, taken here at every level:
// chosen) also sets the 100 W stage: x 1 puts it in line (CONFIG:KPA3 MD
// "PA NOR", MENU:PA MODE ON) with nnn in watts; x 0 bypasses it ("PA BYP",
// OFF) with nnn in tenths of a watt. Without an amplifier fitted the stage
// stays out, whatever x says (chosen). Above the top of the range: as
// setLevel.
bool SimRadio::setPower(const std::string& c) {
    const std::string digits = c.substr(2);
    if (!allDigits(digits) || (digits.size() != 3 && digits.size() != 4)) {
        return false;
    }
    const bool extended = digits.size() == 4;
    if (extended && digits[3] != '0' && digits[3] != '1') {
        return false;
    }
    const bool tenths = extended && digits[3] == '0';
    const bool inLine = extended ? digits[3] == '1' && setup_.amplifierFitted : state_.paInLine;
    const int topWatts = factsOf(model_).powerTop(bandOf(state_.vfoA), inLine);
    const int top = tenths ? topWatts * 10 : topWatts;
    int level = 0;
    if (!setLevel(c.substr(0, 5), top, level)) {
        return false;
    }
    state_.paInLine = inLine;
    state_.powerTenths = tenths ? level : level * 10;
    return true;
}

// The basic answer is whole watts (a level set in tenths to the nearest:
// chosen). The K2 extensions answer PCnnnx;: x 1, the high range (the 100 W
// stage in line), nnn in watts; x 0, the low range, nnn in tenths of a watt.
std::string SimRadio::powerAnswer() const {
    const RadioState& s = state_;
    const long watts = (s.powerTenths + 5) / 10;
    if (!k2Extended()) {
        return format("PC%03ld;", watts);
    }
    if (s.paInLine) {
        return format("PC%03ld1;", watts);
    }
    return format("PC%03ld0;", s.powerTenths);
}

int SimRadio::powerTop() const {
    return factsOf(model_).powerTop(bandOf(state_.vfoA), state_.paInLine);
}

// K22 and K23: the K2 command extensions.
bool SimRadio::k2Extended() const {
    return state_.extendedK2 >= 2;
}

// MD and IF's mode: K21 and K23 report DATA as LSB and DATA-REV as USB, for
// programs that do not know the data modes.
int SimRadio::reportedMode() const {
    const int mode = state_.mode;
    if (state_.extendedK2 == 1 || state_.extendedK2 == 3) {
        if (mode == 6) {
            return 1;
        }
        if (mode == 9) {
            return 2;
        }
    }
    return mode;
}

void SimRadio::setVfoA(long hz) {
    const int from = bandOf(state_.vfoA);
    const int to = bandOf(hz);
    if (to != from) {
        bandMemory_[from] = state_.vfoA;
        bandMemoryB_[from] = state_.vfoB;
    }
    state_.vfoA = hz;
    if (to != from) {
        // The reference: a band change retrieves "the last-used VFO A and VFO
        // B values for that band". VFO B on a band not visited yet: VFO A's
        // frequency (chosen).
        const auto lastB = bandMemoryB_.find(to);
        state_.vfoB = lastB != bandMemoryB_.end() ? lastB->second : hz;
        changeBand(from, to);
    }
    changed(to != from ? Change::Band : Change::VfoA, false);
}

void SimRadio::changeBand(int from, int to) {
    // The power range is the new band's: a level above it comes down to its top.
    state_.powerTenths = std::min(state_.powerTenths, powerTop() * 10);
    if (setup_.bandChangeTime.count() > 0) {
        bandChangeEnds_ = now_ + setup_.bandChangeTime;
        notes_.push_back("band change: " + std::to_string(setup_.bandChangeTime.count()) + " ms, " +
                         kBands[static_cast<size_t>(from)].name + " to " +
                         kBands[static_cast<size_t>(to)].name);
    }
}

// The change is over: the frames it caused go out, then the commands that
// waited are handled in the order they came, until one starts another change.
void SimRadio::endBandChange() {
    bandChangeEnds_.reset();
    for (std::string& frame : framesInChange_) {
        output_.push_back({std::move(frame), true});
    }
    framesInChange_.clear();
    while (!waiting_.empty() && !bandChangeEnds_) {
        const std::string command = waiting_.front();
        waiting_.pop_front();
        // Whatever went before this command has gone out: AI0 cannot call it back.
        outputSent_ = output_.size();
        std::string answer = process(command);
        if (!answer.empty()) {
            output_.push_back({std::move(answer), false});
        }
    }
}

void SimRadio::emitFrame(const std::string& frame) {
    if (bandChangeEnds_) {
        framesInChange_.push_back(frame);
    } else {
        output_.push_back({frame, true});
    }
}

std::string SimRadio::pressSwitch(const std::string& c, bool hold, int number) {
    const ModelFacts& m = factsOf(model_);
    auto row = std::find_if(m.switches.begin(), m.switches.end(),
                            [&](const SwitchRow& r) { return r.number == number; });
    if (row == m.switches.end() || (hold && *row->hold == '\0')) {
        // The reference does not say; "?;" is the radio's answer to a command
        // it does not know.
        notes_.push_back(std::string("no such switch on the ") + m.name + ": " + c + ";");
        return "?;";
    }
    const Switch pressed{hold, number};
    const bool endsCarrier = pressed == m.xmit || pressed == m.tune || pressed == m.atuTune;
    if (carrier_ != Carrier::None) {
        if (!endsCarrier) {
            return "?;";  // busy: see refusedWhileTransmitting
        }
        endCarrier("ended by " + c + ";");
        return {};
    }
    if (endsCarrier && atuTuneStarts_) {
        // The tune was tapped but has not keyed yet: the press ends it as it
        // would end its carrier (chosen).
        callOffAtuTune("by " + c + ";");
        return {};
    }
    if (pressed == m.xmit) {
        startCarrier(Carrier::Tx, c);
    } else if (pressed == m.tune) {
        startCarrier(Carrier::Tune, c);
    } else if (pressed == m.atuTune) {
        tapAtuTune(c);
    } else if (setup_.switchTime.count() > 0) {
        // The reference: a switch may need a delay before a command that
        // expects its effect.
        pendingSwitches_.push_back({now_ + setup_.switchTime, hold, number});
    } else {
        switchEffect(hold, number);
    }
    return {};
}

// What a switch other than XMIT, TUNE and ATU tune does when it takes effect.
void SimRadio::switchEffect(bool hold, int number) {
    const ModelFacts& m = factsOf(model_);
    RadioState& s = state_;
    const Switch pressed{hold, number};
    if (m.atuMode && pressed == *m.atuMode) {
        int& tuner = s.menus[kTunerMenu];
        if (tuner != 0) {
            tuner = tuner == 2 ? 1 : 2;
        }
    } else if (pressed == m.noiseReduction) {
        s.noiseReduction = 1 - s.noiseReduction;
    } else if (pressed == m.notch) {
        if (m.notchIsApfInCw && (s.mode == 3 || s.mode == 7)) {
            s.apf = 1 - s.apf;
        } else {
            s.notch = 1 - s.notch;
        }
    } else if (m.alt && pressed == *m.alt) {
        // The K3 manual: hold ALT "to select simplex, TX up (+ icon), or TX
        // down (- icon)", in that order; RadioSetup::altMinusFirst swaps the
        // two offsets.
        using enum RepeaterOffset;
        const std::array<RepeaterOffset, 3> order =
            setup_.altMinusFirst ? std::array{Simplex, Minus, Plus} : std::array{Simplex, Plus, Minus};
        const auto at = std::find(order.begin(), order.end(), s.repeaterOffset) - order.begin();
        s.repeaterOffset = order[static_cast<size_t>((at + 1) % 3)];
    } else if (pressed == m.split) {
        setSplit(!s.split);
    } else if (m.cwt && pressed == *m.cwt) {
        s.cwt = !s.cwt;
    }
    // Spot and every other switch of the model: nothing this simulator shows.
}

// Split is not available ("SPLIT N/A" on the radio) while VFO B is on another
// band than VFO A; Hamlib puts VFO B on VFO A's band before FT1 for that
// reason. The radio stays out of split and sends nothing.
void SimRadio::setSplit(bool on) {
    const int bandA = bandOf(state_.vfoA);
    const int bandB = bandOf(state_.vfoB);
    if (on && bandB != bandA) {
        notes_.push_back(std::string("split N/A: VFO B on ") + kBands[static_cast<size_t>(bandB)].name +
                         ", VFO A on " + kBands[static_cast<size_t>(bandA)].name);
        return;
    }
    state_.split = on;
    changed(Change::Info, false);
}

// The tuner tunes only in AUTO: the K3 manual, "In AUTO mode (ATU icon on),
// the antenna can be matched ... by tapping ATU TUNE". With
// RadioSetup::atuTxDelay the carrier comes that long after the tap.
void SimRadio::tapAtuTune(const std::string& c) {
    if (!setup_.tunerFitted) {
        notes_.push_back("no tuner fitted: " + c + "; does nothing");
        return;
    }
    const auto tuner = state_.menus.find(kTunerMenu);
    const int mode = tuner != state_.menus.end() ? tuner->second : 0;
    if (mode != kTunerAuto) {
        notes_.push_back(std::string(mode == kTunerBypassed ? "tuner bypassed" : "tuner not in AUTO") + ": " +
                         c + "; does nothing");
        return;
    }
    if (setup_.atuTxDelay.count() > 0) {
        atuTuneStarts_ = now_ + setup_.atuTxDelay;
        atuTuneCommand_ = c;
        return;
    }
    startCarrier(Carrier::Atu, c);
    atuTuneEnds_ = now_ + setup_.atuTuneTime;
}

void SimRadio::callOffAtuTune(const std::string& how) {
    notes_.push_back("ATU tune called off before it transmitted, " + how);
    atuTuneStarts_.reset();
}

// FM MODE and AM MODE take their mode out of the selections.
bool SimRadio::modeSwitchedOff(int mode) const {
    return (mode == 4 && !state_.fmMode) || (mode == 5 && !state_.amMode);
}

// The FM MODE or AM MODE flag behind menu entry `entry`, where MP reaches
// that entry on this model, and the bit MP reads and sets it by.
const bool* SimRadio::modeMenuAt(int entry, int& bit) const {
    const ModelFacts& m = factsOf(model_);
    const std::pair<const std::optional<ModeMenu>&, const bool*> menus[] = {{m.fmMode, &state_.fmMode},
                                                                            {m.amMode, &state_.amMode}};
    for (const auto& [menu, flag] : menus) {
        if (menu && menu->bit != 0 && menu->entry == entry) {
            bit = menu->bit;
            return flag;
        }
    }
    return nullptr;
}

bool* SimRadio::modeMenuAt(int entry, int& bit) {
    return const_cast<bool*>(std::as_const(*this).modeMenuAt(entry, bit));
}

bool SimRadio::transmitFlag() const {
    return carrier_ != Carrier::None || (txFlagFalls_ && now_ < *txFlagFalls_);
}

void SimRadio::startCarrier(Carrier kind, const std::string& command) {
    carrier_ = kind;
    txFlagFalls_.reset();         // the flag is this carrier's now
    state_.lastSwr = state_.swr;  // SW reads the most recent transmission
    notes_.push_back(std::string("carrier on: ") + carrierName(kind) + ", started by " + command + ";");
}

void SimRadio::endCarrier(const std::string& how) {
    notes_.push_back(std::string("carrier off: ") + carrierName(carrier_) + ", " + how);
    carrier_ = Carrier::None;
    atuTuneEnds_.reset();
}

void SimRadio::changed(Change what, bool fromKnob) {
    const int mode = state_.autoInfo;
    if (mode == 0) {
        return;
    }
    if (mode == 1) {
        // AI1 sends IF, but holds it back while the VFO moves.
        if (fromKnob) {
            heldInfoDue_ = now_ + setup_.autoInfoSettle;
        } else {
            emitFrame(infoAnswer(what == Change::Band));
        }
        return;
    }
    // AI2, and AI3 which is the same for programs of today: the frame of
    // what changed.
    switch (what) {
        case Change::VfoA:
            emitFrame(query("FA"));
            break;
        case Change::Band:
            // The band change reports VFO B too: it came back with the band.
            emitFrame(query("FA"));
            emitFrame(query("FB"));
            break;
        case Change::VfoB:
            emitFrame(query("FB"));
            break;
        case Change::Mode:
            emitFrame(query("MD"));
            break;
        case Change::Info:
            emitFrame(infoAnswer());
            break;
    }
}

void SimRadio::tick(TimePoint now) {
    while (auto due = nextEvent()) {
        if (*due > now) {
            break;
        }
        runEvent(*due);
    }
    now_ = std::max(now_, now);
}

std::optional<TimePoint> SimRadio::nextEvent() const {
    std::optional<TimePoint> next;
    std::optional<TimePoint> nextSwitch;
    if (!pendingSwitches_.empty()) {
        nextSwitch = pendingSwitches_.front().due;
    }
    for (const auto& event :
         {atuTuneStarts_, atuTuneEnds_, nextKnobStep_, heldInfoDue_, bandChangeEnds_, nextSwitch}) {
        if (event && (!next || *event < *next)) {
            next = event;
        }
    }
    return next;
}

void SimRadio::runEvent(TimePoint at) {
    now_ = std::max(now_, at);
    if (atuTuneStarts_ && *atuTuneStarts_ == at) {
        atuTuneStarts_.reset();
        startCarrier(Carrier::Atu, atuTuneCommand_);
        atuTuneEnds_ = now_ + setup_.atuTuneTime;
    } else if (atuTuneEnds_ && *atuTuneEnds_ == at) {
        endCarrier("ended by itself");
    } else if (nextKnobStep_ && *nextKnobStep_ == at) {
        *nextKnobStep_ += setup_.knobStep;
        state_.vfoA += 10;
        changed(Change::VfoA, true);
    } else if (heldInfoDue_ && *heldInfoDue_ == at) {
        heldInfoDue_.reset();
        emitFrame(infoAnswer());
    } else if (bandChangeEnds_ && *bandChangeEnds_ == at) {
        endBandChange();
    } else if (!pendingSwitches_.empty() && pendingSwitches_.front().due == at) {
        const PendingSwitch pressed = pendingSwitches_.front();
        pendingSwitches_.pop_front();
        switchEffect(pressed.hold, pressed.number);
    }
}

std::vector<Sent> SimRadio::takeOutput() {
    std::vector<Sent> output;
    output.swap(output_);
    outputSent_ = 0;
    return output;
}

std::string SimRadio::takeFrames() {
    std::string bytes;
    for (const Sent& sent : takeOutput()) {
        bytes += sent.bytes;
    }
    return bytes;
}

std::vector<std::string> SimRadio::takeNotes() {
    std::vector<std::string> notes;
    notes.swap(notes_);
    return notes;
}

void SimRadio::stop() {
    if (carrier_ != Carrier::None) {
        endCarrier("radiosim stopped");
    }
    atuTuneStarts_.reset();  // tapped, never keyed: nothing for the journal
}

// `bandChange`: the frame a band change sends by itself.
std::string SimRadio::infoAnswer(bool bandChange) const {
    const RadioState& s = state_;
    // Counting from 1: "IF" 1-2, frequency 3-13, five blanks 14-18, RIT/XIT
    // offset 19-23, RIT 24, XIT 25, a blank 26, "00" 27-28, transmitting 29,
    // mode 30 (as MD answers it), receive VFO 31 (always A), scan 32, split
    // 33, band change 34 (only with K22 or K23), data sub-mode 35 (only with
    // K31, in DATA), "1" 36, a blank 37, ";" 38.
    const bool data = s.mode == 6 || s.mode == 9;
    std::string a = format("IF%011ld", s.vfoA);
    a += "     ";
    a += format("%+05ld", s.ritXitOffset);
    a += s.rit ? "1" : "0";
    a += s.xit ? "1" : "0";
    a += " ";
    a += "00";
    a += transmitFlag() ? "1" : "0";
    a += std::to_string(reportedMode() % 10);
    a += "0";
    a += "0";
    a += s.split ? "1" : "0";
    a += bandChange && k2Extended() ? "1" : "0";
    a += std::to_string(s.extendedK3 == 1 && data ? s.dataSubMode : 0);
    a += "1";
    a += " ";
    a += ";";
    return a;
}

std::string SimRadio::displayAnswer() const {
    const RadioState& s = state_;
    // Eight display characters, the icon byte and the second icon byte; bit 7
    // is always set in both. The second byte shows the K3 icons only in K31.
    std::string a = "DS";
    a += format("%8ld", (s.vfoA / 10) % 100000000);
    a += static_cast<char>(0x80 | (s.noiseBlanker ? 0x40 : 0) | (s.preamp ? 0x10 : 0) |
                           (s.attenuator ? 0x08 : 0) | (s.rit ? 0x02 : 0) | (s.xit ? 0x01 : 0));
    int extra = 0;
    if (s.extendedK3 == 1) {
        const auto tuner = s.menus.find(kTunerMenu);
        const bool tunerInLine = tuner != s.menus.end() && tuner->second == kTunerAuto;
        extra = (tunerInLine ? 0x10 : 0) | (s.cwt ? 0x08 : 0);
        if (!(setup_.dsWithoutNrNotch && !factsOf(model_).dsIconsDocumented)) {
            extra |= (s.noiseReduction ? 0x04 : 0) | (s.notch ? 0x02 : 0);
        }
    }
    a += static_cast<char>(0x80 | extra);
    a += ";";
    return a;
}

std::string SimRadio::iconAnswer() const {
    const RadioState& s = state_;
    std::string a = "IC";
    a += static_cast<char>(0x80);
    a += static_cast<char>(0x80);
    a += static_cast<char>(0x80 | (s.apf ? 0x20 : 0));
    a += static_cast<char>(0x80 | (s.repeaterOffset == RepeaterOffset::Plus ? 0x02 : 0) |
                           (s.repeaterOffset == RepeaterOffset::Minus ? 0x01 : 0));
    a += static_cast<char>(0x80);
    a += ";";
    return a;
}

std::string SimRadio::bargraphAnswer() const {
    const RadioState& s = state_;
    const bool transmitting = carrier_ != Carrier::None;
    int bars = 0;
    if (transmitting) {
        // Power bars: 00-12 on the K3, 00-10 on the KX radios; the full scale
        // is taken as 110 W with the amplifier or without (chosen).
        const int scale = factsOf(model_).bargraphTellsRxTx ? 12 : 10;
        bars = (s.powerTenths * scale + 550) / 1100;
    } else if (s.cwt && factsOf(model_).bargraphIsCwtInCw && (s.mode == 3 || s.mode == 7)) {
        bars = 5;  // the tuning aid, 00-09, with the signal centred
    } else {
        bars = std::clamp(s.sMeter + (s.preamp ? 2 : 0) - (s.attenuator ? 2 : 0), 0, 21);
    }
    std::string a = format("BG%02ld", bars);
    if (factsOf(model_).bargraphTellsRxTx) {
        a += transmitting ? "T" : "R";
    }
    return a + ";";
}

}  // namespace radiosim
