#pragma once
// The one place where commands leave for the radio and its answers are read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/panel_state.h"

namespace vorlin {

// Sends commandText with ";" appended in place (FA becomes FB while split is
// on; the one-shot skip drops it); logs "TX=".
void sendCommand(PanelState& s);
// The radio's commands are printable text: any other byte is left out of
// a command before it is sent.
bool isCommandCharacter(char c);
// A setting that may move the radio to another band: a frequency (FA, FB),
// a band number (BN) or a memory recall (MC), each with its value; the
// radio defers every command until such a band change has ended.
bool mayChangeBand(std::string_view command);
// Stores command in commandText, then sendCommand.
void sendCommand(PanelState& s, std::string_view command);
// Ends split: "FR0" (receive on VFO A, the documented way to cancel split)
// and "FT0" (transmit on VFO A).
void sendSplitOff(PanelState& s);
// The kind of value an answer carries after its letters: decimal digits
// ("AG120;") or bytes of any kind (the status bytes of "IC", "DS").
// Power ("PC") is read in whichever form the radio is in: "PC012;", or with
// another program's "K22" in effect "PC0121;" (watts, 100 W stage in line)
// or "PC0500;" (tenths of a watt); its value is then three digits of watts.
enum class AnswerValue { Digits, Bytes, Power };

// Asks the radio with the query `letters` and waits for the complete answer
// with a value of `length`: bytes already waiting are dropped first, the read
// goes on over pauses until the answer is complete or withinMs has passed,
// and the query is sent again each time the radio's worst answer time has
// passed without it. After a command that may have changed band, the wait
// lasts at least the band change, without asking again meanwhile. Returns
// the value, or nothing; replyText holds what was read, and waitedMs (when
// given) how long the wait lasted.
std::optional<std::string> askRadio(PanelState& s, std::string_view letters, int length,
                                    AnswerValue kind = AnswerValue::Digits, int withinMs = 0,
                                    int* waitedMs = nullptr);

// One query of several asked together, and its value once answered.
struct RadioQuery {
    RadioQuery(std::string_view l, int n, AnswerValue k = AnswerValue::Digits)
        : letters(l), length(n), kind(k) {}

    std::string_view letters;
    int length;
    AnswerValue kind;
    std::optional<std::string> value;
};

// askRadio for several queries at once: all are sent together and their
// answers read over the same pauses, so the radio's answer time is waited
// out once, not once a query. Queries still unanswered are asked again as
// askRadio does. Returns how long the wait lasted.
int askRadioTogether(PanelState& s, RadioQuery* queries, std::size_t count, int withinMs);
template <std::size_t N>
int askRadioTogether(PanelState& s, RadioQuery (&queries)[N], int withinMs = 0) {
    return askRadioTogether(s, queries, N, withinMs);
}

// After the panel's own display read: the meta-mode command that ends its
// extended reporting ("K30"), or, when another program on
// the pass-through set that meta-mode itself, the command that puts its
// level back, so its answers keep the form it asked for.
void sendExtendedModeOff(PanelState& s, std::string_view off);

// replyText = exactly the bytes waiting on the radio port (up to 255); logs "RX=".
void readReply(PanelState& s);

}  // namespace vorlin
