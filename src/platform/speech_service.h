#pragma once
// The operator's own speech and braille, as outputs of the prompt player
// beside the recordings: a speech service (speech-dispatcher, a screen
// reader, SAPI) speaks whole phrases, a braille output shows them.
#include <chrono>
#include <string>

namespace vorlin {

class SpeechService {
public:
    enum class Result {
        Spoken,    // the service reported the end (or a cancel) of the phrase
        Failed,    // the service refused the phrase or its connection is gone
        TimedOut,  // no end within the time given
    };

    virtual ~SpeechService() = default;

    // Names the service in messages ("speech-dispatcher").
    virtual std::string name() const = 0;
    // Speaks one phrase and returns when the service reports its end, or
    // when `timeout` has passed.
    virtual Result speak(const std::string& text, std::chrono::milliseconds timeout) = 0;
    // Starts a phrase and returns at once (the help text); cancel() or the
    // next phrase ends it. False when the service refused it.
    virtual bool start(const std::string& text) = 0;
    // Ends what this program is saying.
    virtual void cancel() = 0;
    // How long the phrase is expected to take at the service's rate.
    virtual std::chrono::milliseconds expectedLength(const std::string& text) const;
    // Why the last call failed, for the one message on standard error.
    virtual std::string lastError() const { return {}; }
};

// A braille display: show() writes one phrase and returns at once; the
// output hands the display back to the screen reader after a while.
class BrailleOutput {
public:
    virtual ~BrailleOutput() = default;
    virtual void show(const std::string& text) = 0;
};

// Speech at rate 0 of common synthesisers, measured: "one four point zero
// seven four megahertz" (40 characters) takes 2.85 s with espeak-ng.
constexpr int kMillisecondsPerCharacter = 72;

inline std::chrono::milliseconds SpeechService::expectedLength(const std::string& text) const {
    return std::chrono::milliseconds(static_cast<long long>(text.size()) * kMillisecondsPerCharacter);
}

}  // namespace vorlin
