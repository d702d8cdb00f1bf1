/*
 * Plays the radio's side of a serial line. Once attach has made answer the responder of a fake
 * port, each write is looked up in the queues, then in the table, then handled as a power command,
 * and the result joins the port's unread bytes. The k3, kx2 and kx3 factories share one table and
 * differ in the "OM;" answer alone.
 */
#include "fake/scripted_radio.h"

#include <algorithm>

namespace vorlin::testing {

void ScriptedRadio::attach(FakePlatform& fake, int n) {
    // The lambda holds a pointer to this object, so the radio must outlive the port's use and stay
    // at the same address.
    fake.port(n).responder = [this](FakePort&, const std::string& written) { return answer(written); };
}

std::string ScriptedRadio::answer(const std::string& written) {
    if (silent) {
        return {};
    }
    auto q = queued.find(written);
    if (q != queued.end() && !q->second.empty()) {
        std::string a = q->second.front();
        q->second.pop_front();
        return a;
    }
    auto it = answers.find(written);
    if (it != answers.end()) {
        return it->second;
    }
    // "PC020;" is six characters long; the three digits give 20, cut to the default powerTop of
    // 12, so a later "PC;" answers "PC012;". The setting itself draws no answer.
    if (written.size() == 6 && written.rfind("PC", 0) == 0) {
        power = std::min(std::stoi(written.substr(2, 3)), powerTop);
    } else if (written == "PC;") {
        return "PC" + zeroPadded(power, 3) + ";";
    }
    return {};
}

namespace {

ScriptedRadio common(const std::string& om) {
    ScriptedRadio r;
    r.answers = {
        {"OM;", om},
        {"FA;", "FA00007100000;"},
        {"FB;", "FB00007100000;"},
        {"BG;", "BG05;"},
        {"SW;", "SW012;"},
        // display: 8 characters, attribute byte, icon byte with bit 7 set
        {"DS;", std::string("DS") + "  7100  " + '\x80' + '\x80' + ";"},
        {"IC;", std::string("IC") + '\x80' + '\x80' + '\x80' + '\x80' + '\x80' + ";"},
        {"MP;", "MP002;"},
        {"SQ;", "SQ000;"},
        {"NL;", "NL0500;"},
        {"AG;", "AG030;"},
        {"RG;", "RG250;"},
        {"BW;", "BW0240;"},
        {"KS;", "KS025;"},
        {"ML;", "ML025;"},
        {"IF;", "IF00007100000     +000000 0002000001 ;"},
        {"TQ;", "TQ0;"},
    };
    return r;
}

}  // namespace

std::string ScriptedRadio::display(int iconFlags) {
    return std::string("DS") + "  7100  " + '\x80' + static_cast<char>(0x80 | iconFlags) + ";";
}

std::string ScriptedRadio::iconStatus(int offsetBits) {
    return std::string("IC") + '\x80' + '\x80' + '\x80' + static_cast<char>(0x80 | offsetBits) + '\x80' + ";";
}

ScriptedRadio ScriptedRadio::k3() {
    return common("OM A-XSDFfLVR--;");
}
ScriptedRadio ScriptedRadio::kx2() {
    return common("OM A-F---TBXI01;");
}
ScriptedRadio ScriptedRadio::kx3() {
    return common("OM A-F---TBXI02;");
}

}  // namespace vorlin::testing
