#pragma once
// Prompt playback through one SDL audio device kept open for the whole run:
// each recording is converted once to the device's format and cached, and
// the next prompt is queued straight behind the last, so phrases have no
// gaps. Without an audio device a prompt still takes its recording's time.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vorlin::posix {

class PromptSound {
public:
    // speechLogPath empty: no speech log. Check logOk() after construction.
    explicit PromptSound(const std::string& speechLogPath);
    ~PromptSound();
    PromptSound(const PromptSound&) = delete;
    PromptSound& operator=(const PromptSound&) = delete;

    bool logOk() const { return logPath_.empty() || log_ != nullptr; }
    // Why the speech log could not be opened.
    const std::string& logError() const { return logError_; }

    // path: folder and name as the program asked ("wave\\point", "wave\\usb.wav").
    void play(const std::string& path, bool background);

    // The file that plays for a path: backslashes become slashes, ".wav" is
    // added to a name without extension, and the name is matched in its
    // folder without regard to case. Empty text when there is none.
    static std::string resolve(const std::string& path);
    // The prompt name as asked, without the folder ("wave\\Keyer" -> "Keyer").
    static std::string promptNameOf(const std::string& path);

    // For measurements: the time from seeing the queue of one foreground
    // prompt drained to queueing the next foreground prompt (the gap the
    // program adds between two words).
    std::chrono::microseconds lastGap() const { return lastGap_; }
    bool hasDevice() const { return device_ != 0; }

private:
    struct Clip {
        std::vector<std::uint8_t> bytes;  // in the device's format; empty without a device
        std::uint32_t durationMs = 0;
    };

    std::string logPath_;
    std::FILE* log_ = nullptr;
    std::string logError_;
    std::chrono::steady_clock::time_point start_;
    bool audioTried_ = false;
    bool audioUp_ = false;
    std::uint32_t device_ = 0;
    int deviceFormat_ = 0;
    int deviceChannels_ = 0;
    int deviceRate_ = 0;
    std::uint32_t deviceBytesPerSecond_ = 0;
    std::uint32_t deviceChunkMs_ = 0;
    std::map<std::string, Clip> clips_;  // by resolved file
    std::chrono::steady_clock::time_point drained_{};
    std::chrono::microseconds lastGap_{0};

    void openAudio();
    void writeLog(const std::string& path, bool background);
    const Clip* clipFor(const std::string& file);
    void waitForDrain(std::uint32_t durationMs);
};

}  // namespace vorlin::posix
