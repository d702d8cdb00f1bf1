#include "keys/menu_keys.h"

#include <string>

#include "core/answers.h"
#include "link/cat.h"
#include "link/radio_commands.h"
#include "speech/speech.h"

namespace vorlin {

namespace {

// Menus from 200 on are reached with "DB" and can only be read.
constexpr int kFirstHighMenu = 200;

bool isHighMenu(const PanelState& s) {
    return s.menuNumber >= kFirstHighMenu;
}

// Speaks a menu value from the third character of the reply to its ";":
// a point as "point", digits (and blanks and punctuation below "9", which
// have no recording) by name; letters are skipped.
void speakMenuValue(PanelState& s) {
    const Text reply = s.replyText;
    const int end = reply.find(";");
    const int last = end > 0 ? end - 1 : reply.length();
    for (int i = 3; i <= last; ++i) {
        const char c = reply.at(i);
        if (c == '.') {
            playPrompt(s, "point");
        } else if (static_cast<unsigned char>(c) <= static_cast<unsigned char>('9')) {
            playPrompt(s, std::string(1, c));
        }
    }
}

// Keeps of the read only the menu's answer: "?;" for a menu the radio does
// not give, or the value frame. Frames the radio sent unasked are dropped.
void takeMenuAnswer(PanelState& s) {
    const std::string_view letters = isHighMenu(s) ? radio::kDisplayBandQuery : radio::kMenuValueQuery;
    const auto refused = lastFrame(s.replyText.view(), "?");
    const auto value = lastFrame(s.replyText.view(), letters);
    s.replyText = value ? *value : (refused ? *refused : std::string());
}

}  // namespace

void menuNumberKey(PanelState& s) {
    s.inputMode = InputMode::MenuNumber;
    s.menuNumberText.clear();
    playPrompt(s, "mn");
}

void menuNumberEnter(PanelState& s) {
    s.inputMode = InputMode::MenuValue;
    if (s.menuNumberText.length() != 3) {
        playPrompt(s, "invalid");
        s.inputMode = InputMode::Idle;
        return;
    }
    s.menuNumber = numberOf(s.menuNumberText);
    if (isHighMenu(s)) {
        sendCommand(s, "DB" + s.menuNumberText.mid(2, 2));
    } else {
        sendCommand(s, "MN" + s.menuNumberText);
    }
    playPrompt(s, "mp");
    s.menuValueText.clear();
}

void menuValueEnter(PanelState& s) {
    // The poll stays off the line while the menu is read or written; what
    // the radio sent meanwhile is taken and dropped.
    s.pollSuspended = 1;
    playPrompt(s, "delay");
    readReply(s);
    if (s.menuValueText.empty()) {
        sendCommand(s, isHighMenu(s) ? radio::kDisplayBandQuery : radio::kMenuValueQuery);
        playPrompt(s, "delay");
        readReply(s);
        takeMenuAnswer(s);
        if (s.replyText.at(1) == '?') {
            playPrompt(s, "invalid");
            // The radio still has the entry selected: leave its menu.
            leaveMenu(s);
            s.pollSuspended = 0;
            s.inputMode = InputMode::Idle;
            return;
        }
        speakMenuValue(s);
    } else if (s.menuValueText.length() != 3 || isHighMenu(s)) {
        playPrompt(s, "invalid");
    } else {
        sendCommand(s, "MP" + s.menuValueText);
        playPrompt(s, "ok");
    }
    leaveMenu(s);
    s.inputMode = InputMode::Idle;
    s.pollSuspended = 0;
}

void leaveMenu(PanelState& s) {
    sendCommand(s, isHighMenu(s) ? radio::kLeaveHighMenu : radio::kLeaveMenu);
}

}  // namespace vorlin
