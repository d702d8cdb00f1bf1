#pragma once
// Phrases on the braille display through BrlAPI, the client side of brltty:
// the panel takes the display for a phrase, holds it about three seconds or
// until the next phrase, and then hands it back to the screen reader. It
// takes none of the user's braille keys.
#include <functional>
#include <memory>
#include <string>

#include "platform/speech_service.h"

namespace vorlin::posix {

// How long a phrase stays on the display before the screen reader gets it back.
constexpr int kBrailleHoldMs = 3000;

// Connects to brltty (BRLAPI_HOST, or the local one). Null, with `error`
// set, when brltty is not running. `warn` reports, once, a display lost later.
std::unique_ptr<BrailleOutput> openBraille(std::string& error, std::function<void(const std::string&)> warn);

}  // namespace vorlin::posix
