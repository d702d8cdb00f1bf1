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
//
// A sound server that stops answering never holds the program: the device
// is opened, closed and listed on a thread of its own (see the top of
// prompt_sound.cpp), the program waits for it only a bounded time, and a
// device that stops asking for buffers is left to that thread to close.
// Meanwhile the prompts take their time silently, and the voice comes back
// once the server answers again.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorlin::posix {

class PromptSound {
public:
    // Quiet time after which the audio device is closed.
    static constexpr int kReleaseAfterMs = 2000;
    // The longest a prompt waits for the audio device to open; an open that
    // takes longer goes on, and its device plays from the next prompt on.
    static constexpr int kOpenWaitMs = 1000;
    // A device that has asked for no buffer this long while a prompt waits
    // to play has stalled: it is given up and the prompt ends silently.
    static constexpr int kStallMs = 1000;
    // The same for a device that has asked for fewer than three buffers: a
    // sound server whose output had been idle may leave the time of its
    // output's longest block between the first two requests (2 s for
    // PulseAudio's null sink; up to 1.5 s was measured).
    static constexpr int kStartStallMs = 2000;
    // After a device that failed to open or stalled, the next one is opened
    // no sooner than this; the wait doubles with each failure up to
    // kLongestRetryMs.
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLongestRetryMs = 8000;
    // At the end, the longest the program waits for the device thread to
    // close the device; a device whose server does not answer is left open.
    static constexpr int kEndWaitMs = 300;
    // The longest the list of audio devices is waited for.
    static constexpr int kListWaitMs = 5000;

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
    // Of the last prompt that opened a device: from its queueing to the
    // device's first request for a buffer (negative when it asked for none
    // within kDeviceStartMs), and whether the device was given up as not
    // started and the prompt sent to a second one.
    std::chrono::microseconds lastFirstBuffer() const { return lastFirstBuffer_; }
    bool lastRestarted() const { return restarted_; }
    // Whether the sound system could be started at all, and whether the
    // audio device is open now.
    bool hasDevice() const { return audioUp_ && !deviceFailed_; }
    bool deviceOpen() const { return device_ != 0; }
    // How long a freshly opened device is waited for to ask for its first
    // buffer before it is given up and another one opened (restartDevice).
    // A normal start asked within 18 ms in every round measured (PulseAudio,
    // SDL's dummy and disk drivers, also under ThreadSanitizer on a loaded
    // machine); a device that has not asked by 200 ms asks only when its
    // server next wakes, a second or more later.
    static constexpr int kDeviceStartMs = 200;

private:
    using Clock = std::chrono::steady_clock;

    struct Clip {
        std::vector<std::uint8_t> bytes;  // in the device's format; empty without a device
        std::uint32_t durationMs = 0;
        std::uint64_t format = 0;  // the device format the bytes are in, 0 without a device
    };
    // What the audio threads share with the program (see prompt_sound.cpp).
    struct Playback;
    struct DeviceLink;
    // The device thread's queue of calls, and what a device open returns.
    struct DeviceJobs;
    struct Opening;

    std::string logPath_;
    std::FILE* log_ = nullptr;
    std::FILE* timesLog_ = nullptr;
    std::string logError_;
    std::string deviceName_;
    Clock::time_point start_;
    bool audioUp_ = false;
    bool deviceFailed_ = false;
    // The device in use and its link; a device given up on is handed to the
    // device thread to close.
    std::uint32_t device_ = 0;
    std::shared_ptr<DeviceLink> deviceLink_;
    // A device open that the program stopped waiting for (kOpenWaitMs).
    std::shared_ptr<Opening> opening_;
    // No device is opened before this, after one failed or stalled.
    Clock::time_point retryAt_{};
    int retryMs_ = kFirstRetryMs;
    int deviceFormat_ = 0;
    int deviceChannels_ = 0;
    int deviceRate_ = 0;
    std::uint32_t deviceBytesPerSecond_ = 0;
    std::uint32_t deviceBufferBytes_ = 0;
    std::map<std::string, Clip> clips_;  // by resolved file
    std::uint64_t nextId_ = 1;
    Clock::time_point drained_{};
    std::chrono::microseconds lastGap_{-1};
    std::chrono::microseconds lastSoundGap_{-1};
    std::chrono::microseconds lastStartLatency_{-1};
    std::chrono::microseconds lastFirstBuffer_{-1};
    bool restarted_ = false;  // the last prompt went to a second device

    std::shared_ptr<Playback> playback_;
    std::shared_ptr<DeviceJobs> jobs_;  // once a call was made

    // The device thread's loop, and SDL's call for a device's next buffer.
    static void runCalls(const std::shared_ptr<DeviceJobs>& jobs);
    static void fill(void* link, std::uint8_t* stream, int length);
    // Hands a call to the device thread, starting it on first use.
    void post(std::function<void(DeviceJobs&)> call);
    // Whether the device thread has been caught in one call longer than
    // kOpenWaitMs: waiting on a sound server that does not answer.
    bool deviceThreadStuck();
    // Asks the device thread to open a device and waits for it at most
    // waitMs. True when a device is now in use.
    bool openDevice(int waitMs);
    // Takes up a device whose open finished on the device thread; true when
    // it is now the device in use.
    bool takeUpOpened();
    // True once the device opened for a prompt has asked for its first
    // buffer (waiting at most kDeviceStartMs); otherwise the device is given
    // up in the same step, before it can take the prompt.
    bool deviceStarted(Clock::time_point queuedAt);
    // Opens a second device for a prompt the first one did not start (or
    // keeps the first when none opens in time). The prompt's clip for the
    // device now in use, or null; the prompt is then to be queued again.
    const Clip* restartDevice(const std::string& file, const Clip* clip);
    // Hands the device in use to the device thread to close.
    void closeDevice();
    // A device that failed or stalled: no other is opened for a while.
    void noteFailure();
    void endBackgroundPrompt();
    void writeLog(const std::string& path, bool background);
    const Clip* clipFor(const std::string& file);
    // Waits until the device holds the prompt's last buffer; false when the
    // device stalled, which is then given up.
    bool waitUntilTaken(std::uint64_t id, std::uint32_t durationMs, Clock::time_point asked, bool opened,
                        const std::string& path);
};

}  // namespace vorlin::posix
