#include "platform/posix/posix_platform.h"

#include <SDL.h>
#include <errno.h>

#include <cstdio>

namespace vorlin {

namespace posix {

PosixPlatform::PosixPlatform(const PlatformOptions& options) {
    // The program handles SIGINT and SIGTERM itself (a close request while
    // the window is open); SDL must not swallow them, or the port finder
    // could not be interrupted.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetMainReady();
    if (!options.catLinkPath.empty() && !catLink().start(options.catLinkPath)) {
        // The panel runs on and says the pass-through port cannot be opened.
        std::fprintf(stderr, "%s: --cat-link: %s\n", program_invocation_short_name, catLink().error().c_str());
    }
    sound_ = std::make_unique<PromptSound>(options.speechLogPath);
    window_ = std::make_unique<MainWindow>();
}

PosixPlatform::~PosixPlatform() {
    window_.reset();
    sound_.reset();
    SDL_Quit();
}

void PosixPlatform::playWave(const std::string& path, bool background) {
    // What was drawn is shown before the program blocks in speech.
    window_->present();
    sound_->play(path, background);
}

}  // namespace posix

std::unique_ptr<Platform> createPlatform(const PlatformOptions& options) {
    auto platform = std::make_unique<posix::PosixPlatform>(options);
    if (!platform->ready()) {
        std::fprintf(stderr, "%s: cannot write the speech log %s: %s\n", program_invocation_short_name,
                     options.speechLogPath.c_str(), platform->sound().logError().c_str());
        return nullptr;
    }
    return platform;
}

}  // namespace vorlin
