#include "panel/configuration.h"

#include <string>

#include "speech/speech.h"

namespace vorlin {

namespace {

constexpr const char* kConfigurationFile = "vor-lin.cfg";

// The next line of the file into commandText; a missing line (or a missing
// file) reads as empty text. The platform cuts a line at 255 characters and
// skips the rest of it, so an overlong line never spills into the next one.
void readConfigurationLine(PanelState& s, int handle) {
    std::string line;
    if (handle == 0 || !s.platform.readLine(handle, line)) {
        line.clear();
    }
    s.commandText = line;
}

// The last two characters when the line has exactly twoDigitLength
// characters, else the last one: "com=7" gives "7", "com=12" gives "12".
int portOrWattsValue(const Text& line, int twoDigitLength) {
    return numberOf(line.right(line.length() == twoDigitLength ? 2 : 1));
}

}  // namespace

void readConfiguration(PanelState& s) {
    int handle = 0;
    if (!s.platform.openText(handle, kConfigurationFile, 'R')) {
        handle = 0;
        s.platform.reportProblem("vorlin: configuration file not found: " +
                                 s.platform.fullPathOf(kConfigurationFile));
        playPrompt(s, "cfgnf");
    }

    readConfigurationLine(s, handle);
    s.radioPort = portOrWattsValue(s.commandText, 6);

    readConfigurationLine(s, handle);
    s.baudRate = numberOf(s.commandText.mid(7));

    readConfigurationLine(s, handle);
    s.powerLevel = portOrWattsValue(s.commandText, 8);

    readConfigurationLine(s, handle);
    s.swrReport = numberOf(s.commandText.mid(5, 1));

    readConfigurationLine(s, handle);
    s.sMeterCorrection = numberOf(s.commandText.mid(8, 1));

    readConfigurationLine(s, handle);
    s.repeaterOffsetText = s.commandText.mid(7, 5);

    s.relayPort = 0;
    readConfigurationLine(s, handle);
    s.relayPort = portOrWattsValue(s.commandText, 9);

    s.debugEnabled = 0;
    readConfigurationLine(s, handle);
    s.debugEnabled = numberOf(s.commandText.mid(7, 1));

    if (handle != 0) {
        s.platform.closeText(handle);
    }
}

}  // namespace vorlin
