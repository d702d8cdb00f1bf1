#include "finder/port_finder.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/answers.h"
#include "core/file_lines.h"
#include "core/prompt_player.h"

namespace vorlin {

namespace {

// The operator stops the scan with a lower-case "q" only.
bool operatorQuits(FinderState& f) {
    return f.platform.consoleReadKey() == "q";
}

// The probe's answer: "FA", eleven digits, ";".
constexpr std::string_view kAnswerLetters = "FA";
constexpr int kAnswerDigits = 11;
constexpr int kAnswerLength = static_cast<int>(kAnswerLetters.size()) + kAnswerDigits + 1;

bool answered(const FinderState& f) {
    return answerDigits(f.probeReply, kAnswerLetters, kAnswerDigits).has_value();
}

// Whether a frequency answer can begin with tail (shorter than an answer).
bool beginsAnswer(std::string_view tail) {
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const bool fits =
            i < kAnswerLetters.size() ? tail[i] == kAnswerLetters[i] : tail[i] >= '0' && tail[i] <= '9';
        if (!fits) {
            return false;
        }
    }
    return true;
}

// The fewest bytes that could still complete a frequency answer after reply:
// a read of that many returns the moment the answer is whole.
int bytesAnswerLacks(std::string_view reply) {
    for (std::size_t begun = std::min<std::size_t>(reply.size(), kAnswerLength - 1); begun > 0; --begun) {
        if (beginsAnswer(reply.substr(reply.size() - begun))) {
            return kAnswerLength - static_cast<int>(begun);
        }
    }
    return kAnswerLength;
}

// Probes scanPort at each rate in turn; true when the scan is over: the radio
// answered or the operator quit.
bool probeRates(FinderState& f, std::span<const int> rates) {
    for (int rate : rates) {
        if (operatorQuits(f)) {
            f.scanResult = -1;
            return true;
        }
        f.scanBaud = rate;
        // A rate the port refuses leaves it closed: the probe then sends and
        // hears nothing.
        f.platform.comOpen(f.scanPort, f.scanBaud);
        f.scanResult = 0;
        probeRadio(f);
        f.platform.comClose(f.scanPort);
        if (f.scanResult == 1) {
            f.foundPort = f.scanPort;
            f.foundBaud = f.scanBaud;
            return true;
        }
    }
    return false;
}

void sayDigits(FinderState& f, int value) {
    for (char digit : std::to_string(value)) {
        sayPrompt(f, std::string(1, digit));
    }
}

// Picks the last kind of configuration file that exists; leaves configKind 0 and
// configName empty when there is none.
void chooseConfiguration(FinderState& f) {
    f.configKind = 0;
    f.configName.clear();
    for (const auto& candidate : kConfigCandidates) {
        int handle = 0;
        // Of the panel's two names, the one it reads ("vor-lin.cfg") is kept.
        if (candidate.kind == f.configKind) {
            continue;
        }
        if (f.platform.openText(handle, candidate.name, 'R')) {
            f.platform.closeText(handle);
            f.configKind = candidate.kind;
            f.configName = candidate.name;
        }
    }
}

bool readOldConfiguration(FinderState& f) {
    for (auto& line : f.configLines) {
        line.clear();
    }
    f.configFile = 0;
    if (!f.platform.openText(f.configFile, f.configName, 'R')) {
        f.configFile = 0;
        return false;
    }
    for (int n = 1; n <= kConfigLineCount; ++n) {
        if (!f.platform.readLine(f.configFile, f.lineText)) {
            break;
        }
        f.configLines[n] = f.lineText.substr(0, kConfigLineLength);
    }
    f.platform.closeText(f.configFile);
    return true;
}

// The lines the new file is to hold: the found port and rate, then the old
// lines 3..19 that are not empty.
std::vector<std::string> newConfigurationLines(FinderState& f) {
    std::vector<std::string> lines;
    f.lineText = "com=" + std::to_string(f.foundPort);
    lines.push_back(f.lineText);
    f.lineText = "speed=" + std::to_string(f.foundBaud);
    lines.push_back(f.lineText);
    for (int n = 3; n <= kConfigLineCount; ++n) {
        if (!f.configLines[n].empty()) {
            lines.push_back(f.configLines[n]);
        }
    }
    return lines;
}

// Writes the new configuration beside the old one and renames it over the
// old file, so that the old file is either replaced whole or left as it was.
bool writeNewConfiguration(FinderState& f) {
    return replaceFileLines(f.platform, f.configFile, f.configName, f.configName + ".new",
                            newConfigurationLines(f));
}

}  // namespace

void sayPrompt(FinderState& f, std::string_view name) {
    playPromptFile(f.platform, f.promptFolder.view(), name);
}

void probeRadio(FinderState& f) {
    // Three terminators end any partial command the radio may hold.
    f.platform.comWrite(f.scanPort, ";;;");
    f.platform.comWrite(f.scanPort, "FA;");
    f.probeReply.clear();
    // Each read asks for no more bytes than the answer still lacks, so the
    // probe ends as soon as the answer is complete. Every read counts at its
    // longest, kReadMsPerByte for each byte asked for, so silence, noise or a
    // port that hung up all end the probe within kProbeAnswerMs.
    int waited = 0;
    while (!answered(f) && waited < kProbeAnswerMs) {
        const int wanted =
            std::min(bytesAnswerLacks(f.probeReply), std::max(1, (kProbeAnswerMs - waited) / kReadMsPerByte));
        std::string bytes;
        f.platform.comRead(f.scanPort, bytes, wanted);
        f.probeReply += bytes;
        waited += wanted * kReadMsPerByte;
    }
    // Only a complete frequency answer, "FA", eleven digits and ";", is the
    // radio: line noise at a wrong rate can hold the two letters by chance.
    if (answered(f)) {
        f.scanResult = 1;
    }
}

void scanPorts(FinderState& f) {
    sayPrompt(f, "fcps");
    std::vector<int> present;
    for (f.scanPort = 1; f.scanPort <= kMaxPorts; ++f.scanPort) {
        if (operatorQuits(f)) {
            f.scanResult = -1;
            return;
        }
        if (f.platform.comOpen(f.scanPort, kRadioRates.front()) == 0) {
            continue;
        }
        f.platform.comClose(f.scanPort);
        f.platform.consoleWrite("Com: " + std::to_string(f.scanPort) + " \n");
        present.push_back(f.scanPort);
        if (probeRates(f, kRadioRates)) {
            return;
        }
    }
    for (int port : present) {
        f.scanPort = port;
        if (probeRates(f, kOtherRates)) {
            return;
        }
    }
}

void updateConfiguration(FinderState& f) {
    if (f.scanResult != 1) {
        if (f.scanResult == 0) {
            sayPrompt(f, "rnf");
        }
        return;
    }
    sayPrompt(f, "radiofound");
    sayDigits(f, f.foundPort);
    sayPrompt(f, "speed");
    sayDigits(f, f.foundBaud);
    sayPrompt(f, "baud");
    sayPrompt(f, "delay");

    chooseConfiguration(f);
    bool written = true;
    if (f.configKind != 0) {
        // A file that cannot be read again is left alone rather than
        // replaced by two lines.
        written = readOldConfiguration(f) && writeNewConfiguration(f);
    }
    sayPrompt(f, "delay");
    if (!written) {
        sayPrompt(f, "invalid");
    }
    sayPrompt(f, "cfuep");
}

int runFinder(Platform& platform) {
    platform.consoleOpen();
    FinderState f{platform};
    f.promptFolder = "wave\\";
    platform.consoleWrite("*** Kestrava V1.0d ***\n");
    for (const char* name : {"kstv", "1", "point", "0", "ksts"}) {
        sayPrompt(f, name);
    }
    scanPorts(f);
    if (f.scanResult != -1) {
        updateConfiguration(f);
    }
    platform.consoleClose();
    // Stopped with q, the operator ended it; a search that ran through
    // every port without an answer is a failure a helper must see.
    if (f.scanResult != 0) {
        return 0;
    }
    platform.reportProblem("kestrava: no radio answered on any serial port at any speed");
    return kExitNoRadio;
}

}  // namespace vorlin
