#include "panel/program.h"

#include "core/panel_state.h"
#include "link/debug_log.h"
#include "link/shared_line.h"
#include "memory/band_memory.h"
#include "panel/configuration.h"
#include "panel/identification.h"
#include "panel/pass_through.h"
#include "panel/window_messages.h"
#include "speech/speech.h"

namespace vorlin {

namespace {

constexpr int kPollTimer = 1;
constexpr int kPollMilliseconds = 50;

}  // namespace

int runPanel(Platform& outer) {
    // Every call of the panel's goes through the shared line, which takes
    // over the radio's port once the pass-through port is shared with it.
    SharedLine platform{outer};
    PanelState s{platform};
    s.versionText = kVersion;
    s.bannerText = kBannerText;
    s.promptFolder = "wave\\";

    // The band memory written at the end, once: when the loop ends, or at
    // once when the system ends the session, which ends the process as soon
    // as the handler returns (log-off or shut-down with the panel open).
    bool bandMemorySaved = false;
    auto keepBandMemory = [&s, &bandMemorySaved] {
        if (bandMemorySaved) {
            return;
        }
        bandMemorySaved = true;
        // With split on the last reply shown was VFO B's, which the band's
        // record does not take as its frequency.
        if (s.lastFrequencyReply.startsWith("FA")) {
            storeBandRecord(s);
        }
        saveBandMemory(s);
    };
    auto handler = [&s, &platform, &keepBandMemory](int message, int parameter) {
        if (message == kWmTimer) {
            followOtherProgram(s, platform);
        }
        if (message == kWmEndSession) {
            const bool running = s.running != 0;
            handleMainWindowMessage(s, kWmClose, 0);
            if (running) {
                keepBandMemory();
            }
            return 0;
        }
        return handleMainWindowMessage(s, message, parameter);
    };
    const bool windowOpened = platform.openWindow(250, 100, 950, 500, std::string(kWindowTitle), handler);
    if (!windowOpened) {
        // No display: the platform has said why.
        return kExitNoDisplay;
    }

    readConfiguration(s);
    playPrompt(s, "cing");
    identifyRadio(s);

    if (s.startState != 2) {
        startSharing(s, platform);
        platform.startTimer(kPollMilliseconds, kPollTimer);
        s.running = 1;
        do {
            platform.waitForEvents();
        } while (s.running != 0);
        platform.stopTimer(kPollTimer);
        keepBandMemory();
        platform.stopSharing();
        followOtherProgram(s, platform);
        if (s.relayPort > 0) {
            platform.comClose(s.relayPort);
        }
    }

    platform.comClose(s.radioPort);
    platform.closeWindow();
    closeDebugLog(s);
    return s.startState == 2 ? kExitNoRadio : 0;
}

}  // namespace vorlin
