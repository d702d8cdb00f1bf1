#pragma once
// Speech through speech-dispatcher, the service Orca speaks through: each
// phrase one message of priority MESSAGE (never TEXT, which would cancel the
// messages queued before it), waited for by its end or cancel event.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/speech_service.h"

namespace vorlin::posix {

// Connects to speech-dispatcher (the address in SPEECHD_ADDRESS, or the
// user's own, which it starts when it is not running) and sets the rate,
// -100 to 100. Null, with `error` set, when there is no connection.
std::unique_ptr<SpeechService> openSpeechDispatcher(int rate, std::string& error);

// How many records of phrases a connection keeps (the service's ids and the
// ends it reported): a few, however long the panel runs. For the tests.
std::size_t keptPhraseRecords(const SpeechService& speech);

}  // namespace vorlin::posix
