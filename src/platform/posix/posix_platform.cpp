#include "platform/posix/posix_platform.h"

#include <SDL.h>
#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/own_outputs.h"
#include "platform/posix/own_threads.h"
#include "platform/posix/port_watch.h"

namespace vorlin {

namespace posix {

PosixPlatform::PosixPlatform(const PlatformOptions& options) {
    // The program handles SIGINT and SIGTERM itself (a close request while
    // the window is open); SDL must not swallow them, or the port finder
    // could not be interrupted.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetMainReady();
    ignoreBrokenPipes();
    if (!options.catLinkPath.empty() && !catLink().start(options.catLinkPath)) {
        // The panel runs on and says the pass-through port cannot be opened.
        std::fprintf(stderr, "%s: --cat-link: %s\n", program_invocation_short_name,
                     catLink().error().c_str());
    }
    {
        // The threads SDL starts while it opens its subsystems take no
        // close request from the main thread.
        const CloseSignalsBlocked blocked;
        sound_ = std::make_unique<PromptSound>(options.speechLogPath, options.audioDevice);
        window_ = std::make_unique<MainWindow>();
    }
    // The audio device is closed by the event loop once speech has ended.
    window_->setHousekeeping([this] { return sound_->releaseWhenQuiet(); });
}

PosixPlatform::~PosixPlatform() {
    window_.reset();
    sound_.reset();
    SDL_Quit();
}

std::unique_ptr<PortWatch> PosixPlatform::makePortWatch() {
    return std::make_unique<PosixPortWatch>(serial_);
}

void PosixPlatform::playWave(const std::string& path, bool background) {
    // What was drawn is shown before the program blocks in speech.
    window_->present();
    sound_->play(path, background);
}

}  // namespace posix

std::unique_ptr<Platform> createPlatform(const PlatformOptions& options) {
    auto platform = std::make_unique<posix::PosixPlatform>(posix::backendOptions(options));
    if (options.listAudioDevices) {
        // The listing is all the program does with this option.
        for (const std::string& name : platform->sound().deviceNames()) {
            std::printf("%s\n", name.c_str());
        }
        std::fflush(stdout);
        platform.reset();
        std::exit(0);
    }
    if (!options.audioDevice.empty()) {
        // Checked before anything reaches the radio: a prompt must never go
        // to a device the operator did not choose.
        const std::vector<std::string> names = platform->sound().deviceNames();
        if (std::find(names.begin(), names.end(), options.audioDevice) == names.end()) {
            std::fprintf(stderr, "%s: no audio device named \"%s\"; --list-audio-devices lists them",
                         program_invocation_short_name, options.audioDevice.c_str());
            if (names.empty()) {
                std::fprintf(stderr, " (none found: %s)", SDL_GetError());
            }
            std::fprintf(stderr, "\n");
            return nullptr;
        }
    }
    if (!platform->ready()) {
        std::fprintf(stderr, "%s: cannot write the speech log %s: %s\n", program_invocation_short_name,
                     options.speechLogPath.c_str(), platform->sound().logError().c_str());
        return nullptr;
    }
    return posix::addOwnOutputs(std::move(platform), options);
}

}  // namespace vorlin
