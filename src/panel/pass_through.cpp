#include "panel/pass_through.h"

#include <string>

#include "display/status_window.h"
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
    s.relayOpen = p.comOpen(s.relayPort, s.baudRate);
    if (s.relayOpen == 0) {
        p.reportProblem("vorlin: the pass-through port COM" + std::to_string(s.relayPort) +
                        " could not be opened (vor-lin.cfg line 7)");
        playPrompt(s, "vrnf");
    }
    p.comReadReturnsAtOnce(s.relayPort);
    p.comSetLine(s.relayPort, 8, 0, 2);
}

void startSharing(PanelState& s, SharedLine& line) {
    if (s.relayPort > 0 && s.relayOpen == 1) {
        line.share(s.radioPort, s.relayPort);
    }
}

void followOtherProgram(PanelState& s, SharedLine& line) {
    s.otherK2Level = line.otherK2();
    s.otherK3Level = line.otherK3();
    for (const LineNote& n : line.takeNotes()) {
        switch (n.kind) {
            case LineNote::Kind::Log:
                writeDebugRecord(s, n.tag, n.text);
                break;
            case LineNote::Kind::ModeSet: {
                // The panel follows the mode without sending it again.
                storeBandRecord(s);
                const int mode = modeCodeOfRadioMode(n.text.empty() ? '0' : n.text[0], s.modeCode);
                if (mode != 0) {
                    s.modeCode = mode;
                    s.suppressModeSend = 1;
                    showMode(s);
                    s.suppressModeSend = 0;
                }
                break;
            }
            case LineNote::Kind::VfoAAnswer:
                // While split is on the panel shows VFO B, which this is not.
                // The panel's own poll goes on waiting for its answer.
                if (s.splitState == 0) {
                    const int awaited = s.replyAwaited;
                    s.replyText = n.text;
                    showFrequencies(s);
                    s.replyAwaited = awaited;
                }
                break;
        }
    }
}

}  // namespace vorlin
