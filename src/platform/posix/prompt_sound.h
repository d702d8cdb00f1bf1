#pragma once
// Prompt playback through one SDL audio device that is open only while
// speech plays: it opens for the first prompt after a quiet time and closes
// again kReleaseAfterMs after the last one ended, so an idle panel keeps no
// sound stream (and no sound server busy) running. Each recording is
// converted once to the device's format and cached. The device pulls the
// prompts from one queue: the next prompt of a phrase is queued while the
// last buffer of the one before is still to be taken, so a phrase plays
// without a gap. Without an audio device a prompt still takes its
// recording's time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorlin::posix {

class PromptSound {
public:
    // Quiet time after which the audio device is closed.
    static constexpr int kReleaseAfterMs = 2000;

    // speechLogPath empty: no speech log. deviceName empty: the system's
    // default audio device. Check logOk() after construction.
    explicit PromptSound(const std::string& speechLogPath, const std::string& deviceName = "");
    ~PromptSound();
    PromptSound(const PromptSound&) = delete;
    PromptSound& operator=(const PromptSound&) = delete;

    bool logOk() const { return logPath_.empty() || log_ != nullptr; }
    // Why the speech log could not be opened.
    const std::string& logError() const { return logError_; }

    // path: folder and name as the program asked ("wave\\point", "wave\\usb.wav").
    void play(const std::string& path, bool background);

    // Closes the audio device once nothing has played for kReleaseAfterMs.
    // Returns the milliseconds after which it wants to be called again, or
    // -1 while no device is open.
    int releaseWhenQuiet();

    // The names of the audio devices that can play (empty when the sound
    // system cannot be started).
    std::vector<std::string> deviceNames();

    // The file that plays for a path: backslashes become slashes, ".wav" is
    // added to a name without extension, and the name is matched in its
    // folder without regard to case. Empty text when there is none.
    static std::string resolve(const std::string& path);
    // The prompt name as asked, without the folder ("wave\\Keyer" -> "Keyer").
    static std::string promptNameOf(const std::string& path);

    // For measurements, of the last foreground prompt played with a device:
    // the program's gap, from seeing the prompt before it taken by the
    // device to queueing this one;
    std::chrono::microseconds lastGap() const { return lastGap_; }
    // the silence the device played between the prompt before and this one
    // (negative when the device was opened for this prompt);
    std::chrono::microseconds lastSoundGap() const { return lastSoundGap_; }
    // the time from the call to play to the first sample handed to the
    // device, when the device was opened for this prompt (negative otherwise).
    std::chrono::microseconds lastStartLatency() const { return lastStartLatency_; }
    // Whether the sound system could be started at all, and whether the
    // audio device is open now.
    bool hasDevice() const { return audioUp_ && !deviceFailed_; }
    bool deviceOpen() const { return device_ != 0; }

private:
    using Clock = std::chrono::steady_clock;

    struct Clip {
        std::vector<std::uint8_t> bytes;  // in the device's format; empty without a device
        std::uint32_t durationMs = 0;
        std::uint64_t format = 0;  // the device format the bytes are in, 0 without a device
    };
    // A prompt in the device's queue; its clip stays in clips_ while queued.
    struct Queued {
        const Clip* clip = nullptr;
        std::size_t offset = 0;
        std::uint64_t id = 0;
        bool background = false;
    };

    // What an open device's thread is handed with each buffer it asks for.
    // A device given up on (see restartDevice) is no longer live: until it is
    // closed it is handed silence, never the queue.
    struct DeviceLink {
        PromptSound* owner = nullptr;
        bool live = true;  // guarded by mutex_
    };
    struct OpenDevice {
        std::uint32_t id = 0;
        std::unique_ptr<DeviceLink> link;
    };

    std::string logPath_;
    std::FILE* log_ = nullptr;
    std::FILE* timesLog_ = nullptr;
    std::string logError_;
    std::string deviceName_;
    Clock::time_point start_;
    bool audioTried_ = false;
    bool audioUp_ = false;
    bool deviceFailed_ = false;
    std::uint32_t device_ = 0;
    std::unique_ptr<DeviceLink> deviceLink_;
    std::vector<OpenDevice> givenUp_;  // closed with the device
    int deviceFormat_ = 0;
    int deviceChannels_ = 0;
    int deviceRate_ = 0;
    std::uint8_t deviceSilence_ = 0;
    std::uint32_t deviceBytesPerSecond_ = 0;
    std::uint32_t deviceBufferBytes_ = 0;
    std::map<std::string, Clip> clips_;  // by resolved file
    std::uint64_t nextId_ = 1;
    Clock::time_point drained_{};
    std::chrono::microseconds lastGap_{-1};
    std::chrono::microseconds lastSoundGap_{-1};
    std::chrono::microseconds lastStartLatency_{-1};
    bool restarted_ = false;  // the last prompt went to a second device

    // Shared with the audio thread.
    std::mutex mutex_;
    std::condition_variable taken_;
    // Signalled when a prompt is queued: the first buffer after the device
    // opens waits for it.
    std::condition_variable queued_;
    std::deque<Queued> queue_;
    Clock::time_point emptiedAt_{};
    bool gapOpen_ = false;           // the queue ran empty after a prompt
    std::uint64_t silentBytes_ = 0;  // silence played since then
    std::uint64_t startedId_ = 0;    // the last prompt the device began to take
    Clock::time_point startedAt_{};
    bool firstSinceOpen_ = true;
    bool deviceAsked_ = false;                    // the device has asked for a buffer since it opened
    std::int64_t startedAfterSilenceBytes_ = -1;  // -1: the first prompt since the device opened

    bool startAudio();
    bool openDevice();
    // True once the device opened for a prompt has asked for its first
    // buffer (waiting at most kDeviceStartMs).
    bool deviceStarted();
    // Gives up on a device that did not start and opens another one (or
    // keeps the first when none opens). The prompt's clip for the device now
    // in use, or null; the prompt is then to be queued again.
    const Clip* restartDevice(const std::string& file, const Clip* clip);
    void closeDevice();
    static void fill(void* link, std::uint8_t* stream, int length);
    void fill(const DeviceLink& link, std::uint8_t* stream, std::size_t length);
    void endBackgroundPrompt();
    void writeLog(const std::string& path, bool background);
    const Clip* clipFor(const std::string& file);
    void waitUntilTaken(std::uint64_t id, std::uint32_t durationMs, Clock::time_point asked, bool opened,
                        const std::string& path);
};

}  // namespace vorlin::posix
