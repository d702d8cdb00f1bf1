#include "link/cat.h"

#include <algorithm>
#include <string>

#include "link/debug_log.h"
#include "link/radio_commands.h"

namespace vorlin {

namespace {

bool isCommandCharacter(char c) {
    return c >= ' ' && c <= '~';
}

}  // namespace

void sendCommand(PanelState& s) {
    if (s.skipNextCommand == 1) {
        s.skipNextCommand = 0;
        return;
    }
    // The radio's commands are printable text. A byte outside it (a line end
    // or a control byte that another program's command brought along through
    // the pass-through) is left out, so it can neither cut nor change the
    // command the radio receives.
    if (!std::all_of(s.commandText.str().begin(), s.commandText.str().end(), isCommandCharacter)) {
        std::string clean = s.commandText.str();
        std::erase_if(clean, [](char c) { return !isCommandCharacter(c); });
        s.commandText = clean;
    }
    // While split is on, frequency commands meant for VFO A act on VFO B.
    if (s.splitState > 0 && s.commandText.startsWith("FA")) {
        s.commandText = "FB" + std::string(s.commandText.mid(3));
    }
    s.commandText += ';';
    s.platform.comWrite(s.radioPort, s.commandText.view());
    writeDebugRecord(s, "TX=", s.commandText.view());
}

void sendCommand(PanelState& s, std::string_view command) {
    s.commandText = command;
    sendCommand(s);
}

void readReply(PanelState& s) {
    s.replyText.clear();
    if (s.platform.comBytesWaiting(s.radioPort) <= 0) {
        return;
    }
    std::string bytes;
    s.platform.comRead(s.radioPort, bytes, 255);
    s.replyText = bytes;
    if (!s.replyText.empty()) {
        writeDebugRecord(s, "RX=", s.replyText.view());
    }
}

void sendSplitOff(PanelState& s) {
    sendCommand(s, radio::kReceiveOnVfoA);
    sendCommand(s, radio::kTransmitOnVfoA);
}

}  // namespace vorlin
