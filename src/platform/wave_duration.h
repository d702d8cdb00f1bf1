#pragma once
// The playing time of a WAV file from its header alone, for a backend that
// has to wait a recording's time without a sound device. Plain C file
// reading, so every backend (and the fuzz test) can build it.
#include <string>

namespace vorlin {

// Playing time of a PCM WAV file in milliseconds; -1 when it is not one.
long waveDurationMs(const std::string& fileName);

}  // namespace vorlin
