#include "panel/pass_through.h"

#include <string>

#include "display/status_window.h"
#include "link/cat.h"
#include "link/debug_log.h"
#include "memory/band_memory.h"
#include "speech/speech.h"

namespace vorlin {

namespace {

// The program's modeCode for the radio's mode digit of an "MD" setting, or 0
// for a mode the panel does not show (the data modes).
int modeCodeOfRadioMode(char digit, int current) {
    switch (digit) {
        case '1':
            return kModeLsb;
        case '2':
            return kModeUsb;
        case '3':
        case '7':  // CW reverse
            return kModeCw;
        case '4':  // FM: keep narrow when the panel already has it
            return current == kModeFmNarrow ? kModeFmNarrow : kModeFm;
        case '5':
            return kModeAm;
        default:
            return 0;
    }
}

}  // namespace

void openPassThrough(PanelState& s) {
    Platform& p = s.platform;
    // A pair the platform made for the pass-through takes the place of the
    // port named in the configuration.
    if (const int linked = p.catLinkPort(); linked > 0) {
        s.relayPort = linked;
    }
    if (s.relayPort <= 0) {
        return;
    }
    p.comClose(s.relayPort);
    if (p.comOpen(s.relayPort, s.baudRate) == 0) {
        p.reportProblem("vorlin: the pass-through port COM" + std::to_string(s.relayPort) +
                        " could not be opened (vor-lin.cfg line 7)");
        playPrompt(s, "vrnf");
    }
    p.comReadReturnsAtOnce(s.relayPort);
    p.comSetLine(s.relayPort, 8, 0, 2);
}

void relayPassThrough(PanelState& s) {
    Platform& p = s.platform;
    // Read only what fits, so nothing the other program sent is dropped; a
    // buffer already holding a complete command is served without new bytes.
    const int room = static_cast<int>(Text::maxLength) - s.relayBuffer.length();
    if (room > 0 && p.comBytesWaiting(s.relayPort) > 0) {
        std::string bytes;
        p.comRead(s.relayPort, bytes, room);
        s.relayChunk = bytes;
        s.relayBuffer += s.relayChunk.view();
    }

    const int end = s.relayBuffer.find(";");
    if (end == 0) {
        if (s.relayBuffer.length() >= static_cast<int>(Text::maxLength)) {
            // A full buffer without a ";" can never complete: start again.
            s.relayBuffer.clear();
        }
        s.relayChunk.clear();
        return;
    }

    writeDebugRecord(s, "***VRX1=", s.relayBuffer.view());
    s.commandText = s.relayBuffer.left(end - 1);
    // Commands written together are forwarded one per pass.
    s.relayBuffer = s.relayBuffer.mid(end + 1);
    s.relayChunk.clear();
    // An answer to the panel's own poll that came after the poll gave up on
    // it is still on the line: take it off first, so that the other program
    // gets the answer to its own command and not a stray "BG" or "FA".
    if (p.comBytesWaiting(s.radioPort) > 0) {
        readReply(s);
    }
    sendCommand(s);

    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (s.commandText.startsWith("MD$") && isDigit(s.commandText.at(4))) {
        // The sub receiver's mode: nothing the panel shows, and no answer.
        return;
    }
    if (s.commandText.startsWith("MD") && isDigit(s.commandText.at(3))) {
        // A mode setting: the panel follows it without sending it again, and
        // the radio gives no answer to forward. ("MD;" and the sub
        // receiver's "MD$;" are queries, answered below.)
        storeBandRecord(s);
        const int mode = modeCodeOfRadioMode(s.commandText.at(3), s.modeCode);
        if (mode != 0) {
            s.modeCode = mode;
            s.suppressModeSend = 1;
            showMode(s);
            s.suppressModeSend = 0;
        }
        return;
    }

    pause(s);
    s.replyText.clear();
    readReply(s);
    if (s.replyText.empty() || s.replyText == ";") {
        return;
    }
    writeDebugRecord(s, "***VTX1=", s.replyText.view());
    p.comWrite(s.relayPort, s.replyText.view());

    const int fa = s.replyText.find("FA");
    if (fa > 0 && s.replyText.length() > 5) {
        // The VFO A answer, wherever it stands among the answers read.
        const int semicolon = s.replyText.find(";", fa);
        const int length = semicolon > 0 ? semicolon - fa + 1 : s.replyText.length() - fa + 1;
        s.replyText = s.replyText.mid(fa, length);
        showFrequencies(s);
    }
}

}  // namespace vorlin
