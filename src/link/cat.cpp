#include "link/cat.h"

#include <algorithm>
#include <span>
#include <string>

#include "core/answers.h"
#include "core/prompt_player.h"
#include "link/debug_log.h"
#include "link/radio_commands.h"
#include "link/radio_timing.h"

namespace vorlin {

namespace {

// The value of a query's answer in heard, in the form the query expects.
std::optional<std::string> valueOf(std::string_view heard, const RadioQuery& q) {
    switch (q.kind) {
        case AnswerValue::Bytes:
            return answerBytes(heard, q.letters, q.length);
        case AnswerValue::Power:
            if (const auto ranged = answerDigits(heard, q.letters, q.length + 1)) {
                const int value = std::stoi(ranged->substr(0, 3));
                // The range digit: 1 watts, 0 tenths of a watt.
                const int watts = ranged->back() == '1' ? value : (value + 5) / 10;
                return zeroPadded(watts, q.length);
            }
            return answerDigits(heard, q.letters, q.length);
        case AnswerValue::Digits:
            break;
    }
    return answerDigits(heard, q.letters, q.length);
}

// Answers to keep while waiting: the tail of what was read is enough to hold
// the answer looked for.
constexpr std::size_t kHeardKept = 512;

}  // namespace

bool isCommandCharacter(char c) {
    return c >= ' ' && c <= '~';
}

bool mayChangeBand(std::string_view command) {
    if (!command.empty() && command.back() == ';') {
        command.remove_suffix(1);
    }
    if (command.size() <= 2) {
        return false;  // a query: the letters alone
    }
    const std::string_view letters = command.substr(0, 2);
    return letters == "FA" || letters == "FB" || letters == "BN" || letters == "MC";
}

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
    if (mayChangeBand(s.commandText.view())) {
        s.bandChangeMayPend = 1;
    }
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

std::optional<std::string> askRadio(PanelState& s, std::string_view letters, int length, AnswerValue kind,
                                    int withinMs, int* waitedMs) {
    RadioQuery query[] = {{letters, length, kind}};
    const int waited = askRadioTogether(s, query, withinMs);
    if (waitedMs != nullptr) {
        *waitedMs = waited;
    }
    return query[0].value;
}

int askRadioTogether(PanelState& s, RadioQuery* queries, std::size_t count, int withinMs) {
    using namespace timing;
    const int askAgainMs = kAnswerWorstMs + kLinkMarginMs;
    const int bandChangeMs = s.bandChangeMayPend == 1 ? kBandChangeMs + askAgainMs : 0;
    const int limitMs = std::max({withinMs, askAgainMs, bandChangeMs});
    const std::span<RadioQuery> all(queries, count);
    readReply(s);  // the end of an earlier answer, or a frame sent unasked
    for (const RadioQuery& q : all) {
        sendCommand(s, q.letters);
    }
    std::string heard;
    int waitedMs = 0;
    int sinceAskedMs = 0;
    while (true) {
        playPromptFile(s.platform, s.promptFolder.view(), "delay", false);
        waitedMs += kPauseMs;
        sinceAskedMs += kPauseMs;
        readReply(s);
        heard += s.replyText.str();
        if (heard.size() > kHeardKept) {
            heard.erase(0, heard.size() - kHeardKept);
        }
        s.replyText = heard;
        bool allAnswered = true;
        for (RadioQuery& q : all) {
            if (!q.value) {
                q.value = valueOf(heard, q);
            }
            allAnswered = allAnswered && q.value.has_value();
        }
        if (allAnswered) {
            s.bandChangeMayPend = 0;  // answers to queries sent after it
            return waitedMs;
        }
        if (waitedMs >= limitMs) {
            return waitedMs;
        }
        // While a band change may still run, the queries wait in the radio:
        // asking again would only queue more answers.
        const bool changing = waitedMs < bandChangeMs;
        if (!changing && sinceAskedMs >= askAgainMs) {
            for (const RadioQuery& q : all) {
                if (!q.value) {
                    sendCommand(s, q.letters);
                }
            }
            sinceAskedMs = 0;
        }
    }
}

void sendExtendedModeOff(PanelState& s, std::string_view off) {
    const std::string_view letters = off.substr(0, 2);
    const int level = letters == "K2" ? s.otherK2Level : letters == "K3" ? s.otherK3Level : -1;
    if (off.size() == 3 && level > 0) {
        sendCommand(s, std::string(letters) + static_cast<char>('0' + level));
        return;
    }
    sendCommand(s, off);
}

void sendSplitOff(PanelState& s) {
    sendCommand(s, radio::kReceiveOnVfoA);
    sendCommand(s, radio::kTransmitOnVfoA);
}

}  // namespace vorlin
