#include "finder/port_finder.h"

#include <string>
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

int nextScanRate(int baud) {
    for (int rate : kScanRates) {
        if (rate < baud) {
            return rate;
        }
    }
    return baud;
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
    sayPrompt(f, "delay");
    f.platform.comWrite(f.scanPort, "FA;");
    sayPrompt(f, "delay");
    f.probeReply.clear();
    f.platform.comRead(f.scanPort, f.probeReply, 255);
    // Only a complete frequency answer, "FA", eleven digits and ";", is the
    // radio: line noise at a wrong rate can hold the two letters by chance.
    if (answerDigits(f.probeReply, "FA", 11)) {
        f.scanResult = 1;
    }
}

void scanPorts(FinderState& f) {
    sayPrompt(f, "fcps");
    for (f.scanPort = 1; f.scanPort <= kMaxPorts; ++f.scanPort) {
        if (operatorQuits(f)) {
            f.scanResult = -1;
            return;
        }
        if (f.platform.comOpen(f.scanPort, kScanRates.front()) == 0) {
            continue;
        }
        f.platform.comClose(f.scanPort);
        f.platform.consoleWrite("Com: " + std::to_string(f.scanPort) + " \n");
        f.scanBaud = kScanCycleStart;
        do {
            if (operatorQuits(f)) {
                f.scanResult = -1;
                return;
            }
            if (f.scanBaud > kScanRates.back()) {
                f.scanBaud = nextScanRate(f.scanBaud);
            }
            // A rate the port refuses leaves it closed: the probe then
            // sends and hears nothing.
            f.platform.comOpen(f.scanPort, f.scanBaud);
            f.scanResult = 0;
            probeRadio(f);
            f.platform.comClose(f.scanPort);
            if (f.scanResult == 1) {
                f.foundPort = f.scanPort;
                f.foundBaud = f.scanBaud;
                return;
            }
        } while (f.scanBaud > kScanRates.back());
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
    return 0;
}

}  // namespace vorlin
