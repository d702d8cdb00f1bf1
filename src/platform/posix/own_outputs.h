#pragma once
// The operator's own speech and braille on Linux (--speech speech-dispatcher,
// --braille) around the backend that plays the recordings.
#include <memory>

#include "platform/platform.h"
#include "platform/posix/posix_platform.h"

namespace vorlin::posix {

// The options the backend itself is made with: when the prompts may go
// elsewhere than to the recordings, the speech log is written by the
// SpokenPlatform around it, for every output alike.
PlatformOptions backendOptions(const PlatformOptions& options);

// The backend, or the backend inside a SpokenPlatform with the outputs the
// options ask for. A service that cannot be reached is said on standard
// error, and the program runs on with the recordings or without braille.
// Null after a message when the options cannot be met on Linux.
std::unique_ptr<Platform> addOwnOutputs(std::unique_ptr<PosixPlatform> backend,
                                        const PlatformOptions& options);

}  // namespace vorlin::posix
