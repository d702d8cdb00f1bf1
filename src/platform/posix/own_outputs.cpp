/*
 * Decides from the speech and braille options whether the backend is used bare or wrapped with
 * other outputs. One test, ownOutputsAsked, steers both public functions, so the speech log path
 * stays either with the backend or with the wrapper. createPlatform builds the backend from
 * backendOptions first, then passes it here with the unchanged options, which still hold the log
 * path.
 */
#include "platform/posix/own_outputs.h"

#include <errno.h>

#include <cstdio>
#include <string>

#include "platform/posix/braille_output.h"
#include "platform/posix/speechd_service.h"
#include "platform/spoken_platform.h"

namespace vorlin::posix {

namespace {

// A service's reason on one line of standard error.
std::string oneLine(std::string text) {
    // Line breaks become spaces before the trim, so "refused\r\n" ends as "refused".
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// Any speech value but "recordings" counts, even one that addOwnOutputs then rejects.
bool ownOutputsAsked(const PlatformOptions& options) {
    return options.speech != "recordings" || options.braille;
}

}  // namespace

PlatformOptions backendOptions(const PlatformOptions& options) {
    PlatformOptions own = options;
    if (ownOutputsAsked(options)) {
        own.speechLogPath.clear();
    }
    return own;
}

std::unique_ptr<Platform> addOwnOutputs(std::unique_ptr<PosixPlatform> backend,
                                        const PlatformOptions& options) {
    if (!ownOutputsAsked(options)) {
        return backend;
    }
    const std::string program = program_invocation_short_name;
    OwnOutputs outputs;
    if (options.speech == "speech-dispatcher") {
        std::string error;
        outputs.speech = openSpeechDispatcher(options.speechRate, error);
        // A null speech output is still passed on to the wrapper.
        if (!outputs.speech) {
            std::fprintf(stderr, "%s: speech-dispatcher: %s; speaking with the recordings\n", program.c_str(),
                         oneLine(error).c_str());
        }
    } else if (options.speech != "recordings") {
        std::fprintf(stderr,
                     "%s: --speech %s is for Windows; on Linux it takes recordings or speech-dispatcher\n",
                     program.c_str(), options.speech.c_str());
        return nullptr;
    }
    if (options.braille) {
        std::string error;
        // The callback holds its own copy of the name, so it doesn't depend on this function's
        // locals.
        outputs.braille = openBraille(error, [program](const std::string& message) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
        });
        if (!outputs.braille) {
            std::fprintf(stderr, "%s: braille: %s (is brltty running?); going on without braille\n",
                         program.c_str(), oneLine(error).c_str());
        }
    }
    // Taken before the move, which hands over ownership but leaves the object where it is; the
    // repaint callback is valid only while that backend lives.
    PosixPlatform* window = backend.get();
    auto spoken = wrapWithOwnOutputs(std::move(backend), std::move(outputs), options, program,
                                     [window] { window->window().present(); });
    if (!spoken->logOk()) {
        std::fprintf(stderr, "%s: cannot write the speech log %s: %s\n", program.c_str(),
                     options.speechLogPath.c_str(), spoken->logError().c_str());
        return nullptr;
    }
    return spoken;
}

}  // namespace vorlin::posix
