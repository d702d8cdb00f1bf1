#pragma once
// The one place where commands leave for the radio and its answers are read.
#include <string_view>

#include "core/panel_state.h"

namespace vorlin {

// Sends commandText with ";" appended in place (FA becomes FB while split is
// on; the one-shot skip drops it); logs "TX=".
void sendCommand(PanelState& s);
// Stores command in commandText, then sendCommand.
void sendCommand(PanelState& s, std::string_view command);
// Ends split: "FR0" (receive on VFO A, the documented way to cancel split)
// and "FT0" (transmit on VFO A).
void sendSplitOff(PanelState& s);
// replyText = exactly the bytes waiting on the radio port (up to 255); logs "RX=".
void readReply(PanelState& s);

}  // namespace vorlin
