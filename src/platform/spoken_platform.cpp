/*
 * Gathers prompts requested one at a time into whole spoken and brailled phrases, in front of
 * another platform that plays the recordings. playWave queues the names and paths of foreground
 * prompts, and flush sends them out as one phrase; a pause, a background prompt, a serial read,
 * the end of a window message, waiting or closing triggers it. While there is no speech,
 * recordings play as they come and the queue still feeds braille. When the service fails or times
 * out on a queued phrase, the recordings of that phrase are played instead.
 */
#include "platform/spoken_platform.h"

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/spoken_words.h"
#include "platform/wave_duration.h"

namespace vorlin {

namespace {

using Clock = std::chrono::steady_clock;

// A phrase the service has not finished in three times its expected length
// and two seconds more has gone astray: the service is not answering.
std::chrono::milliseconds timeoutFor(const SpeechService& speech, const std::string& text) {
    // With the default 72 ms per character, a phrase of 40 characters is expected to take 2880 ms
    // and gets 3 * 2880 + 2000 = 10640 ms.
    return 3 * speech.expectedLength(text) + std::chrono::milliseconds(2000);
}

}  // namespace

SpokenPlatform::SpokenPlatform(Platform& recordings, std::unique_ptr<SpeechService> speech,
                               std::unique_ptr<BrailleOutput> braille, SpokenPlatformSettings settings)
    : inner_(recordings),
      speech_(std::move(speech)),
      braille_(std::move(braille)),
      settings_(std::move(settings)),
      start_(Clock::now()) {
    if (!settings_.speechLogPath.empty()) {
        // Binary: the same bytes on every system, LF line ends.
        log_ = std::fopen(settings_.speechLogPath.c_str(), "wb");
        // A log that cannot be opened does not stop the program: the reason is kept in logError_
        // and writeLog does nothing.
        if (log_ == nullptr) {
            logError_ = std::strerror(errno);
        }
    }
    if (!settings_.pause) {
        settings_.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    }
    if (!settings_.warn) {
        settings_.warn = [](const std::string& message) {
            std::fprintf(stderr, "%s\n", message.c_str());
            std::fflush(stderr);
        };
    }
}

SpokenPlatform::SpokenPlatform(std::unique_ptr<Platform> recordings, std::unique_ptr<SpeechService> speech,
                               std::unique_ptr<BrailleOutput> braille, SpokenPlatformSettings settings)
    : SpokenPlatform(*recordings, std::move(speech), std::move(braille), std::move(settings)) {
    // inner_ already refers to the platform; moving the pointer does not move the object, so the
    // reference stays valid.
    owned_ = std::move(recordings);
}

SpokenPlatform::~SpokenPlatform() {
    // The last words of a program that ends right after them.
    flush();
    if (backgroundSpeaking_ && speaking()) {
        speech_->cancel();
    }
    braille_.reset();
    speech_.reset();
    if (log_ != nullptr) {
        std::fclose(log_);
    }
}

void SpokenPlatform::writeLog(const std::string& name, bool background) {
    if (log_ == nullptr) {
        return;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    // A line holds the milliseconds since construction, a tab and the prompt name, such as 1250
    // and the name, with a further tab and mark for background prompts. Each line is flushed at
    // once, so the log can be followed while the program runs.
    std::fprintf(log_, "%lld\t%s%s\n", static_cast<long long>(ms), name.c_str(),
                 background ? "\tbackground" : "");
    std::fflush(log_);
}

void SpokenPlatform::fallBack(const std::string& why) {
    fellBack_ = true;
    // Cleared so that the next prompt does not try to cancel speech at a service already given up.
    backgroundSpeaking_ = false;
    settings_.warn(speech_->name() + ": " + why + "; speaking with the recordings from now on");
}

void SpokenPlatform::playWave(const std::string& path, bool background) {
    const std::string name = promptNameOfPath(path);
    writeLog(name, background);
    if (backgroundSpeaking_ && speaking()) {
        // Any prompt cuts the help text off, as the next recording does.
        speech_->cancel();
        backgroundSpeaking_ = false;
    }
    // Queued words go out first so that the silence falls after them. The pause itself is not
    // queued, so it splits the words around it into two phrases.
    if (isPausePrompt(name)) {
        flush();
        if (speaking()) {
            settings_.pause(settings_.pauseMs);
        } else {
            inner_.playWave(path, false);
        }
        return;
    }
    if (background) {
        flush();
        if (braille_) {
            braille_->show(brailleText({name}));
        }
        if (speaking()) {
            const std::string text = spokenText({name});
            // A prompt without words counts as handled: nothing is started and backgroundSpeaking_
            // stays false. A refused phrase goes on to the recording below.
            if (text.empty() || speech_->start(text)) {
                backgroundSpeaking_ = !text.empty();
                return;
            }
            const std::string error = speech_->lastError();
            fallBack(error.empty() ? "refused a phrase" : error);
        }
        inner_.playWave(path, true);
        return;
    }
    // While speech works, the path is only remembered, for flush to play should the phrase fail.
    // Otherwise the recording plays now and the queue serves braille alone.
    pendingPaths_.push_back(path);
    pendingNames_.push_back(name);
    if (!speaking()) {
        inner_.playWave(path, false);
    }
}

void SpokenPlatform::flush() {
    if (pendingNames_.empty()) {
        return;
    }
    // The queue is emptied before anything is shown or spoken, so a flush reached from
    // beforeBlocking finds nothing and cannot repeat the phrase.
    const std::vector<std::string> names = std::move(pendingNames_);
    const std::vector<std::string> paths = std::move(pendingPaths_);
    pendingNames_.clear();
    pendingPaths_.clear();
    if (braille_) {
        braille_->show(brailleText(names));
    }
    if (!speaking()) {
        // Played one by one as they came.
        return;
    }
    const std::string text = spokenText(names);
    if (text.empty()) {
        return;
    }
    if (settings_.beforeBlocking) {
        settings_.beforeBlocking();
    }
    const SpeechService::Result result = speech_->speak(text, timeoutFor(*speech_, text));
    if (result == SpeechService::Result::Spoken) {
        return;
    }
    if (result == SpeechService::Result::TimedOut) {
        // Cancelled before the recordings start, so that a late service does not talk over them.
        speech_->cancel();
        fallBack("no answer within " + std::to_string(timeoutFor(*speech_, text).count()) + " ms");
    } else {
        const std::string error = speech_->lastError();
        fallBack(error.empty() ? "refused a phrase" : error);
    }
    for (const std::string& path : paths) {
        inner_.playWave(path, false);
    }
}

// Code that polls a port in a loop stays inside one message's handling, so its queued words are
// spoken here, before it looks for bytes.
int SpokenPlatform::comBytesWaiting(int port) {
    flush();
    return inner_.comBytesWaiting(port);
}

int SpokenPlatform::comRead(int port, std::string& buffer, int maximum) {
    flush();
    return inner_.comRead(port, buffer, maximum);
}

bool SpokenPlatform::openWindow(int x, int y, int width, int height, const std::string& title,
                                MessageHandler handler) {
    // The words of a key's or a tick's handling are one phrase, spoken when
    // its handling ends, before the next message is handled.
    MessageHandler phrased = [this, handler = std::move(handler)](int message, int parameter) {
        // An empty handler answers 0, and the flush still runs.
        const int result = handler ? handler(message, parameter) : 0;
        flush();
        return result;
    };
    return inner_.openWindow(x, y, width, height, title, std::move(phrased));
}

void SpokenPlatform::waitForEvents() {
    flush();
    inner_.waitForEvents();
}

void SpokenPlatform::closeWindow() {
    flush();
    inner_.closeWindow();
}

void SpokenPlatform::consoleClose() {
    flush();
    inner_.consoleClose();
}

std::unique_ptr<SpokenPlatform> wrapWithOwnOutputs(std::unique_ptr<Platform> backend, OwnOutputs outputs,
                                                   const PlatformOptions& options,
                                                   const std::string& programName,
                                                   std::function<void()> beforeBlocking) {
    SpokenPlatformSettings settings;
    settings.speechLogPath = options.speechLogPath;
    // "delay" keeps its recording's length; without the recording (speech
    // needs none) the wait the vocabulary gives it.
    long pause = waveDurationMs("wave/delay.wav");
    if (pause < 0) {
        pause = waveDurationMs("wave/DELAY.WAV");
    }
    // A negative duration means that neither file gave one and becomes 100 ms; a length of 0 is
    // kept as 0.
    settings.pauseMs = pause >= 0 ? static_cast<int>(pause) : 100;
    settings.beforeBlocking = std::move(beforeBlocking);
    settings.warn = [programName](const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", programName.c_str(), message.c_str());
        std::fflush(stderr);
    };
    return std::make_unique<SpokenPlatform>(std::move(backend), std::move(outputs.speech),
                                            std::move(outputs.braille), std::move(settings));
}

}  // namespace vorlin
