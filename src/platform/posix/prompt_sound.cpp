// Threads of the prompt player, and what each waits on:
//
// - The program's thread (the event loop) plays the prompts. It never calls
//   SDL's audio functions that wait on the sound server. It waits, under
//   the playback mutex, for the device to take a prompt: at most the
//   prompt's length and kStallMarginMs, and never longer than kStallMs
//   (kStartStallMs for a device's first requests) after the device last
//   asked for a buffer; for a device open at most kOpenWaitMs (not at all
//   while an earlier call has run longer than that); for a fresh device's
//   first request kDeviceStartMs; for the list of devices kListWaitMs; and
//   at the end kEndWaitMs for the device thread.
// - The device thread (one for the process, started on the first prompt)
//   makes the SDL audio calls one after another: starting SDL's audio,
//   opening, unpausing and closing devices, listing them, and ending SDL's
//   audio. These wait on the sound server without a limit of ours (an open
//   of a stopped PulseAudio takes libpulse's 30 s; a close waits for the
//   device's thread, which waits for the server). Between calls it waits
//   for the next one. At the end, a thread still caught in a call is left
//   to it: what it uses is held by shared pointers, and it does not end
//   SDL's audio afterwards.
// - SDL's thread of each open device calls fill for every buffer; fill
//   waits for the playback mutex, and on a device's first request at most
//   kFirstPromptWaitMs for the prompt it was opened for. Between buffers it
//   waits on the sound server (SDL's own wait, without a limit).
// - SDL's PulseAudio driver keeps a thread for device changes, which waits
//   on the server too.
#include "platform/posix/prompt_sound.h"

#include <SDL.h>
#include <dirent.h>
#include <errno.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/posix/own_threads.h"
#include "platform/posix/prompt_files.h"

namespace vorlin::posix {

namespace {

using Clock = std::chrono::steady_clock;

// A queued prompt that has not drained this long after its own length
// means a stalled device; it is then cut off rather than hang the program.
constexpr std::uint32_t kStallMarginMs = 1000;
// How long the device's first buffer waits for the prompt it was opened for.
constexpr int kFirstPromptWaitMs = 100;

bool isRegularFile(const std::string& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::uint32_t durationOf(std::uint32_t bytes, std::uint32_t bytesPerSecond) {
    if (bytesPerSecond == 0) {
        return 0;
    }
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(bytes) * 1000 + bytesPerSecond - 1) /
                                      bytesPerSecond);
}

std::uint32_t bytesPerSecondOf(const SDL_AudioSpec& audio) {
    return static_cast<std::uint32_t>(audio.freq) * audio.channels * (SDL_AUDIO_BITSIZE(audio.format) / 8);
}

// A recording longer than this is no prompt: a header with a nonsense rate
// would otherwise make one prompt hold the panel for hours.
constexpr std::uint32_t kLongestPromptMs = 10 * 60 * 1000;
// No recording is made at fewer samples a second than this.
constexpr int kLowestRate = 1000;
// The largest file read as a recording (ten minutes of 48 kHz stereo 16-bit
// is 110 MB).
constexpr long kLargestWaveBytes = 128L * 1024 * 1024;

// Loads a WAV file through SDL from a copy in memory whose "data" chunk
// claims no more than the file holds: SDL allocates what the header claims,
// so a damaged header of a few bytes could ask for gigabytes.
Uint8* loadWave(const std::string& file, SDL_AudioSpec& audio, Uint32& length) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) {
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        size = std::ftell(f);
    }
    std::rewind(f);
    if (size >= 12 && size <= kLargestWaveBytes) {
        bytes.resize(static_cast<std::size_t>(size));
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            bytes.clear();
        }
    }
    std::fclose(f);
    // Only the standard form, "RIFF", its size and "WAVE", whose chunks begin
    // at byte 12 as the walk below takes them. SDL also reads a file that
    // begins with "WAVE" alone, whose chunks the walk would not see.
    if (bytes.empty() || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return nullptr;
    }
    const auto le32 = [&bytes](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
               static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    // Every chunk size is held to what follows it in the file.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint64_t available = bytes.size() - (at + 8);
        std::uint64_t chunk = le32(at + 4);
        if (chunk > available) {
            chunk = available;
            for (int i = 0; i < 4; ++i) {
                bytes[at + 4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(chunk >> (8 * i));
            }
        }
        at += 8 + static_cast<std::size_t>(chunk) + static_cast<std::size_t>(chunk & 1);
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (source == nullptr) {
        return nullptr;
    }
    Uint8* data = nullptr;
    if (SDL_LoadWAV_RW(source, 1, &audio, &data, &length) == nullptr) {
        return nullptr;
    }
    if (audio.freq < kLowestRate || durationOf(length, bytesPerSecondOf(audio)) > kLongestPromptMs) {
        SDL_FreeWAV(data);
        return nullptr;
    }
    return data;
}

// How long a device that has asked for so many buffers may ask for none
// before it counts as stalled.
std::chrono::milliseconds stallTime(int requests) {
    return std::chrono::milliseconds(requests < 3 ? PromptSound::kStartStallMs : PromptSound::kStallMs);
}

// SDL's audio is started with SDL_AudioInit rather than SDL_InitSubSystem:
// SDL_Quit, at the program's end, then leaves it alone, so that a device
// whose sound server does not answer is never closed (and waited for) there.
bool startSdlAudio() {
    return SDL_AudioInit(nullptr) == 0;
}

}  // namespace

// What the devices' threads share with the program, all guarded by mutex.
// Every device's link holds it, so that a device the program could not
// close before it ended still finds it.
struct PromptSound::Playback {
    // A prompt in the queue; its clip stays in clips_ while queued.
    struct Queued {
        const Clip* clip = nullptr;
        std::size_t offset = 0;
        std::uint64_t id = 0;
        bool background = false;
    };
    std::mutex mutex;
    // Signalled when a device takes a buffer, and on its first request.
    std::condition_variable taken;
    // Signalled when a prompt is queued or a device taken up: the first
    // buffer after a device opens waits for its prompt.
    std::condition_variable queued;
    std::deque<Queued> queue;
    Clock::time_point emptiedAt{};
    Clock::time_point lastAsked{};  // when the device in use last asked for a buffer
    int requests = 0;               // buffers it has asked for since it was taken up
    bool gapOpen = false;           // the queue ran empty after a prompt
    std::uint64_t silentBytes = 0;  // silence played since then
    std::uint64_t startedId = 0;    // the last prompt the device began to take
    Clock::time_point startedAt{};
    bool firstSinceOpen = true;
    std::int64_t startedAfterSilenceBytes = -1;  // -1: the first prompt since the device opened
};

// What a device's thread is handed with each buffer it asks for. Only the
// live device is handed the queue: one still opening (not yet taken up by
// the program) or given up on is handed silence.
struct PromptSound::DeviceLink {
    enum class State { Opening, Live, GivenUp };
    std::shared_ptr<Playback> playback;
    // Guarded by playback->mutex.
    State state = State::Opening;
    bool asked = false;  // the device has asked for a buffer
    Clock::time_point firstAsked{};
    std::uint8_t silence = 0;
};

// What a device open made on the device thread returns, guarded by
// DeviceJobs::mutex.
struct PromptSound::Opening {
    std::shared_ptr<DeviceLink> link;
    bool finished = false;
    bool audioUp = false;
    std::uint32_t id = 0;
    SDL_AudioSpec have{};
};

// The device thread's calls, made in the order they were asked for. One
// thread for the process: SDL's audio functions are never called from two
// threads at once, even by a player made after one whose device did not
// close in time.
struct PromptSound::DeviceJobs {
    std::mutex mutex;
    std::condition_variable wake;  // a call was asked for
    std::condition_variable done;  // a call was made
    std::deque<std::function<void(DeviceJobs&)>> calls;
    bool running = false;  // a call is being made
    Clock::time_point runningSince{};
    // Only on the device thread: whether SDL's audio is started, and the
    // open devices with their links, kept until the devices are closed.
    bool audioUp = false;
    std::vector<std::pair<std::uint32_t, std::shared_ptr<DeviceLink>>> open;
};

PromptSound::PromptSound(const std::string& speechLogPath, const std::string& deviceName)
    : logPath_(speechLogPath),
      deviceName_(deviceName),
      start_(Clock::now()),
      playback_(std::make_shared<Playback>()) {
    if (!logPath_.empty()) {
        log_ = std::fopen(logPath_.c_str(), "w");
        if (log_ == nullptr) {
            logError_ = std::strerror(errno);
        }
    }
    // For the benchmark: one line per foreground prompt with how it started.
    if (const char* times = std::getenv("VORLIN_PROMPT_TIMES"); times != nullptr && *times != '\0') {
        timesLog_ = std::fopen(times, "w");
    }
    // Without sound hardware only a sound server can play; trying ALSA then
    // fills standard error with its complaints on every start.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr && ::access("/dev/snd", F_OK) != 0) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio");
    }
}

PromptSound::~PromptSound() {
    {
        // From here on no device touches the queue, nor the clips it holds.
        const std::lock_guard<std::mutex> lock(playback_->mutex);
        if (deviceLink_) {
            deviceLink_->state = DeviceLink::State::GivenUp;
        }
        if (opening_) {
            opening_->link->state = DeviceLink::State::GivenUp;
        }
        playback_->queue.clear();
    }
    if (jobs_) {
        closeDevice();
        // SDL's audio is ended once the devices are closed, unless the
        // program has stopped waiting for that by then: a sound server that
        // answers only while the program ends must not start SDL calls then.
        struct Ending {
            bool done = false;
            bool late = false;
        };
        auto ending = std::make_shared<Ending>();
        post([ending](DeviceJobs& jobs) {
            {
                const std::lock_guard<std::mutex> lock(jobs.mutex);
                if (ending->late) {
                    return;
                }
            }
            for (const auto& device : jobs.open) {
                SDL_CloseAudioDevice(device.first);
            }
            jobs.open.clear();
            if (jobs.audioUp) {
                SDL_AudioQuit();
                jobs.audioUp = false;
            }
            const std::lock_guard<std::mutex> lock(jobs.mutex);
            ending->done = true;
        });
        std::unique_lock<std::mutex> lock(jobs_->mutex);
        if (!jobs_->done.wait_for(lock, std::chrono::milliseconds(kEndWaitMs),
                                  [&ending] { return ending->done; })) {
            // The device thread waits on a sound server that does not
            // answer: the device is left open, and the thread to its call.
            ending->late = true;
        }
    }
    if (log_ != nullptr) {
        std::fclose(log_);
    }
    if (timesLog_ != nullptr) {
        std::fclose(timesLog_);
    }
}

void PromptSound::runCalls(const std::shared_ptr<DeviceJobs>& jobs) {
    std::unique_lock<std::mutex> lock(jobs->mutex);
    for (;;) {
        jobs->wake.wait(lock, [&jobs] { return !jobs->calls.empty(); });
        {
            const std::function<void(DeviceJobs&)> call = std::move(jobs->calls.front());
            jobs->calls.pop_front();
            jobs->running = true;
            jobs->runningSince = Clock::now();
            lock.unlock();
            call(*jobs);
        }
        lock.lock();
        jobs->running = false;
        jobs->done.notify_all();
    }
}

void PromptSound::post(std::function<void(DeviceJobs&)> call) {
    if (!jobs_) {
        // Started on first use and never ended: between calls it waits for
        // the next one, and the process ends it.
        static const std::shared_ptr<DeviceJobs> shared = [] {
            auto jobs = std::make_shared<DeviceJobs>();
            // SDL's audio threads start from this one and inherit its
            // mask, so a close request reaches the event loop only.
            startOwnThread([jobs] { runCalls(jobs); }).detach();
            return jobs;
        }();
        jobs_ = shared;
    }
    const std::lock_guard<std::mutex> lock(jobs_->mutex);
    jobs_->calls.push_back(std::move(call));
    jobs_->wake.notify_all();
}

bool PromptSound::deviceThreadStuck() {
    if (!jobs_) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(jobs_->mutex);
    return jobs_->running && Clock::now() - jobs_->runningSince > std::chrono::milliseconds(kOpenWaitMs);
}

std::string PromptSound::promptNameOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string PromptSound::resolve(const std::string& path) {
    std::string folder;
    std::string name = path;
    const std::size_t cut = path.find_last_of("\\/");
    if (cut != std::string::npos) {
        folder = path.substr(0, cut);
        std::replace(folder.begin(), folder.end(), '\\', '/');
        name = path.substr(cut + 1);
    }
    if (name.empty()) {
        return {};
    }
    if (name.find('.') == std::string::npos) {
        name += ".wav";
    }
    const std::string exact = folder.empty() ? name : folder + "/" + name;
    if (isRegularFile(exact)) {
        return exact;
    }
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            const std::string candidate = folder.empty() ? entry->d_name : folder + "/" + entry->d_name;
            if (isRegularFile(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

std::vector<std::string> PromptSound::deviceNames() {
    struct Listing {
        bool finished = false;
        bool audioUp = false;
        std::vector<std::string> names;
        std::string error;
    };
    auto listing = std::make_shared<Listing>();
    post([listing](DeviceJobs& jobs) {
        if (!jobs.audioUp) {
            jobs.audioUp = startSdlAudio();
        }
        std::vector<std::string> names;
        if (jobs.audioUp) {
            const int count = SDL_GetNumAudioDevices(0);
            for (int i = 0; i < count; ++i) {
                if (const char* name = SDL_GetAudioDeviceName(i, 0); name != nullptr) {
                    names.emplace_back(name);
                }
            }
        }
        const std::string error = SDL_GetError();
        const std::lock_guard<std::mutex> lock(jobs.mutex);
        listing->finished = true;
        listing->audioUp = jobs.audioUp;
        listing->names = std::move(names);
        listing->error = error;
    });
    std::unique_lock<std::mutex> lock(jobs_->mutex);
    if (!jobs_->done.wait_for(lock, std::chrono::milliseconds(kListWaitMs),
                              [&listing] { return listing->finished; })) {
        SDL_SetError("the sound system gave no answer within %d ms", kListWaitMs);
        return {};
    }
    audioUp_ = listing->audioUp;
    if (listing->names.empty()) {
        // SDL keeps its error for each thread: the caller may report it.
        SDL_SetError("%s", listing->error.c_str());
    }
    return listing->names;
}

void PromptSound::fill(void* userdata, std::uint8_t* stream, int size) {
    DeviceLink& link = *static_cast<DeviceLink*>(userdata);
    Playback& p = *link.playback;
    const auto length = static_cast<std::size_t>(size);
    std::size_t filled = 0;
    std::uint8_t silence = 0;
    {
        std::unique_lock<std::mutex> lock(p.mutex);
        silence = link.silence;
        if (!link.asked) {
            link.asked = true;
            link.firstAsked = Clock::now();
            p.taken.notify_all();
            // The device was opened for a prompt that is being queued right
            // now. Its first buffer must carry that prompt: a sound server
            // that is handed silence first may not ask for more for a second
            // or more.
            p.queued.wait_for(lock, std::chrono::milliseconds(kFirstPromptWaitMs), [&link, &p] {
                return link.state == DeviceLink::State::GivenUp ||
                       (link.state == DeviceLink::State::Live && !p.queue.empty());
            });
        }
        if (link.state != DeviceLink::State::Live) {
            lock.unlock();
            std::memset(stream, silence, length);
            return;
        }
        p.lastAsked = Clock::now();
        ++p.requests;
        while (filled < length && !p.queue.empty()) {
            Playback::Queued& next = p.queue.front();
            if (next.offset == 0) {
                p.startedId = next.id;
                p.startedAt = Clock::now();
                p.startedAfterSilenceBytes =
                    p.firstSinceOpen ? -1 : (p.gapOpen ? static_cast<std::int64_t>(p.silentBytes) : 0);
                p.firstSinceOpen = false;
                p.gapOpen = false;
            }
            const std::size_t n = std::min(length - filled, next.clip->bytes.size() - next.offset);
            std::memcpy(stream + filled, next.clip->bytes.data() + next.offset, n);
            next.offset += n;
            filled += n;
            if (next.offset == next.clip->bytes.size()) {
                p.queue.pop_front();
                if (p.queue.empty()) {
                    p.gapOpen = true;
                    p.silentBytes = 0;
                    p.emptiedAt = Clock::now();
                }
            }
        }
        if (filled < length && p.gapOpen) {
            p.silentBytes += length - filled;
        }
    }
    if (filled < length) {
        std::memset(stream + filled, silence, length - filled);
    }
    p.taken.notify_all();
}

bool PromptSound::openDevice(int waitMs) {
    if (device_ != 0) {
        return true;
    }
    if (opening_) {
        // An open asked for earlier: taken up once it has finished.
        return takeUpOpened();
    }
    if (Clock::now() < retryAt_) {
        return false;
    }
    auto opening = std::make_shared<Opening>();
    opening->link = std::make_shared<DeviceLink>();
    opening->link->playback = playback_;
    // A thread caught in an earlier call (a close waiting on a server that
    // does not answer) makes this open after it: not waited for.
    const bool stuck = deviceThreadStuck();
    post([opening, name = deviceName_](DeviceJobs& jobs) {
        if (!jobs.audioUp) {
            jobs.audioUp = startSdlAudio();
        }
        std::uint32_t id = 0;
        SDL_AudioSpec have{};
        if (jobs.audioUp) {
            SDL_AudioSpec want{};
            want.freq = 22050;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            // A short device buffer (12 ms): a prompt starts soon after it
            // is asked for, and a foreground prompt, which returns as the
            // device takes its last full buffer so that the next word is
            // queued without a gap, ends at most two buffers before its length.
            want.samples = 256;
            want.callback = &PromptSound::fill;
            want.userdata = opening->link.get();
            id = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have,
                                     SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        }
        if (id != 0) {
            {
                const std::lock_guard<std::mutex> lock(opening->link->playback->mutex);
                opening->link->silence = have.silence;
            }
            // A device opens paused, and a paused device is handed silence,
            // after which a sound server may wait a second or more before it
            // asks for the next buffer. Unpaused at once, the first buffer
            // comes from fill, which waits for the prompt about to be queued.
            SDL_PauseAudioDevice(id, 0);
            jobs.open.emplace_back(id, opening->link);
        }
        const std::lock_guard<std::mutex> lock(jobs.mutex);
        opening->finished = true;
        opening->audioUp = jobs.audioUp;
        opening->id = id;
        opening->have = have;
    });
    opening_ = opening;
    if (!stuck) {
        std::unique_lock<std::mutex> lock(jobs_->mutex);
        jobs_->done.wait_for(lock, std::chrono::milliseconds(waitMs),
                             [&opening] { return opening->finished; });
    }
    return takeUpOpened();
}

bool PromptSound::takeUpOpened() {
    if (!opening_) {
        return device_ != 0;
    }
    {
        const std::lock_guard<std::mutex> lock(jobs_->mutex);
        if (!opening_->finished) {
            return device_ != 0;
        }
    }
    const std::shared_ptr<Opening> opening = std::move(opening_);
    opening_.reset();
    audioUp_ = opening->audioUp;
    if (opening->id == 0) {
        deviceFailed_ = device_ == 0;
        noteFailure();
        return device_ != 0;
    }
    if (device_ != 0) {
        // The device in use was kept while this one took long to open.
        const std::uint32_t late = opening->id;
        post([late](DeviceJobs& jobs) {
            SDL_CloseAudioDevice(late);
            std::erase_if(jobs.open, [late](const auto& device) { return device.first == late; });
        });
        return true;
    }
    deviceFailed_ = false;
    retryMs_ = kFirstRetryMs;
    device_ = opening->id;
    deviceLink_ = opening->link;
    const SDL_AudioSpec& have = opening->have;
    if (have.format != deviceFormat_ || have.channels != deviceChannels_ || have.freq != deviceRate_) {
        clips_.clear();
    }
    deviceFormat_ = have.format;
    deviceChannels_ = have.channels;
    deviceRate_ = have.freq;
    deviceBytesPerSecond_ = bytesPerSecondOf(have);
    deviceBufferBytes_ = have.size;
    Playback& p = *playback_;
    const std::lock_guard<std::mutex> lock(p.mutex);
    p.queue.clear();
    p.gapOpen = false;
    p.silentBytes = 0;
    p.startedAfterSilenceBytes = -1;
    p.firstSinceOpen = true;
    p.emptiedAt = Clock::now();
    p.lastAsked = p.emptiedAt;
    p.requests = 0;
    deviceLink_->state = DeviceLink::State::Live;
    p.queued.notify_all();
    return true;
}

bool PromptSound::deviceStarted(Clock::time_point queuedAt) {
    Playback& p = *playback_;
    DeviceLink& link = *deviceLink_;
    std::unique_lock<std::mutex> lock(p.mutex);
    const bool started = p.taken.wait_until(lock, queuedAt + std::chrono::milliseconds(kDeviceStartMs),
                                            [&link] { return link.asked; });
    if (!started) {
        // Decided and given up in one step: a device that asks for its
        // first buffer from now on is handed silence, never the prompt, which
        // goes to the next device whole.
        link.state = DeviceLink::State::GivenUp;
        p.queue.clear();
        lastFirstBuffer_ = std::chrono::microseconds(-1);
    } else {
        lastFirstBuffer_ =
            std::max(std::chrono::microseconds(0),
                     std::chrono::duration_cast<std::chrono::microseconds>(link.firstAsked - queuedAt));
    }
    return started;
}

// SDL opens a device paused and starts its thread at once; a thread that
// comes round before the device is unpaused hands the sound server a buffer
// of silence, and a sound server that had been idle may then not ask for the
// next buffer for a second or more: the first word after a silence would
// start that late. Such a device is closed, and the prompt goes to a new one.
const PromptSound::Clip* PromptSound::restartDevice(const std::string& file, const Clip* clip) {
    const std::uint32_t stuck = device_;
    std::shared_ptr<DeviceLink> stuckLink = std::move(deviceLink_);
    device_ = 0;
    if (!openDevice(kOpenWaitMs)) {
        // No second device in time: the prompt waits for the first one after all.
        device_ = stuck;
        deviceLink_ = std::move(stuckLink);
        deviceFailed_ = false;
        const std::lock_guard<std::mutex> lock(playback_->mutex);
        deviceLink_->state = DeviceLink::State::Live;
        return clip;
    }
    post([stuck](DeviceJobs& jobs) {
        SDL_CloseAudioDevice(stuck);
        std::erase_if(jobs.open, [stuck](const auto& device) { return device.first == stuck; });
    });
    clip = clipFor(file);
    return clip == nullptr || clip->bytes.empty() ? nullptr : clip;
}

void PromptSound::closeDevice() {
    if (device_ == 0) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(playback_->mutex);
        deviceLink_->state = DeviceLink::State::GivenUp;
        playback_->queue.clear();
    }
    // Closing waits for the device's thread to end, which waits on the sound
    // server: done on the device thread, which keeps the link until then.
    const std::uint32_t id = device_;
    post([id](DeviceJobs& jobs) {
        SDL_CloseAudioDevice(id);
        std::erase_if(jobs.open, [id](const auto& device) { return device.first == id; });
    });
    device_ = 0;
    deviceLink_.reset();
}

void PromptSound::noteFailure() {
    retryAt_ = Clock::now() + std::chrono::milliseconds(retryMs_);
    retryMs_ = std::min(2 * retryMs_, kLongestRetryMs);
}

int PromptSound::releaseWhenQuiet() {
    if (device_ == 0 && !takeUpOpened()) {
        // An open the program stopped waiting for is looked at again, so
        // that its device is closed after the quiet time too.
        return opening_ ? kReleaseAfterMs : -1;
    }
    Clock::duration quiet{};
    {
        Playback& p = *playback_;
        const std::lock_guard<std::mutex> lock(p.mutex);
        if (!p.queue.empty()) {
            // A background prompt is playing; look again when it may have
            // ended, unless the device has stopped asking for it.
            if (Clock::now() - p.lastAsked < stallTime(p.requests)) {
                return kReleaseAfterMs;
            }
            deviceLink_->state = DeviceLink::State::GivenUp;
            p.queue.clear();
            quiet = std::chrono::milliseconds(kReleaseAfterMs);
            noteFailure();
        } else {
            quiet = Clock::now() - p.emptiedAt;
        }
    }
    const auto left = std::chrono::milliseconds(kReleaseAfterMs) -
                      std::chrono::duration_cast<std::chrono::milliseconds>(quiet);
    if (left.count() > 0) {
        return static_cast<int>(left.count());
    }
    closeDevice();
    return -1;
}

const PromptSound::Clip* PromptSound::clipFor(const std::string& file) {
    const std::uint64_t format = device_ == 0 ? 0
                                              : (static_cast<std::uint64_t>(deviceFormat_) << 40) |
                                                    (static_cast<std::uint64_t>(deviceChannels_) << 32) |
                                                    static_cast<std::uint32_t>(deviceRate_);
    const auto cached = clips_.find(file);
    if (cached != clips_.end()) {
        if (cached->second.format == format) {
            return &cached->second;
        }
        clips_.erase(cached);
    }
    SDL_AudioSpec audio{};
    Uint32 length = 0;
    Uint8* data = loadWave(file, audio, length);
    if (data == nullptr) {
        return nullptr;
    }
    Clip clip;
    clip.durationMs = durationOf(length, bytesPerSecondOf(audio));
    if (device_ != 0) {
        SDL_AudioCVT cvt{};
        const int built = SDL_BuildAudioCVT(&cvt, audio.format, audio.channels, audio.freq,
                                            static_cast<SDL_AudioFormat>(deviceFormat_),
                                            static_cast<Uint8>(deviceChannels_), deviceRate_);
        if (built < 0) {
            SDL_FreeWAV(data);
            return nullptr;
        }
        clip.bytes.assign(data, data + length);
        if (built > 0) {
            clip.bytes.resize(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult));
            cvt.buf = clip.bytes.data();
            cvt.len = static_cast<int>(length);
            if (SDL_ConvertAudio(&cvt) != 0) {
                SDL_FreeWAV(data);
                return nullptr;
            }
            clip.bytes.resize(static_cast<std::size_t>(cvt.len_cvt));
        }
        clip.durationMs = durationOf(static_cast<std::uint32_t>(clip.bytes.size()), deviceBytesPerSecond_);
        clip.format = format;
    }
    SDL_FreeWAV(data);
    return &clips_.emplace(file, std::move(clip)).first->second;
}

void PromptSound::writeLog(const std::string& path, bool background) {
    if (log_ == nullptr) {
        return;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    std::fprintf(log_, "%lld\t%s%s\n", static_cast<long long>(ms), promptNameOf(path).c_str(),
                 background ? "\tbackground" : "");
    std::fflush(log_);
}

bool PromptSound::waitUntilTaken(std::uint64_t id, std::uint32_t durationMs, Clock::time_point asked,
                                 bool opened, const std::string& path) {
    Playback& p = *playback_;
    const Clock::time_point queuedAt = Clock::now();
    const Clock::time_point giveUp = queuedAt + std::chrono::milliseconds(durationMs + kStallMarginMs);
    std::unique_lock<std::mutex> lock(p.mutex);
    // Back when the device holds the prompt's last buffer: the next prompt
    // is then queued straight behind it.
    const auto taken = [this, &p, id] {
        for (const Playback::Queued& q : p.queue) {
            if (q.id == id) {
                return q.offset > 0 && q.clip->bytes.size() - q.offset <= deviceBufferBytes_;
            }
        }
        return true;
    };
    bool stalled = false;
    while (!taken()) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point stallAt = p.lastAsked + stallTime(p.requests);
        if (now >= stallAt) {
            // The device no longer asks for buffers: its sound server does
            // not answer. It is given up, and no device waits on it again.
            stalled = true;
            deviceLink_->state = DeviceLink::State::GivenUp;
            p.queue.clear();
            break;
        }
        if (now >= giveUp) {
            // A device that takes the prompt too slowly: the prompt is cut
            // off rather than hang the program.
            p.queue.clear();
            break;
        }
        p.taken.wait_until(lock, std::min(stallAt, giveUp));
    }
    drained_ = Clock::now();
    const bool started = p.startedId == id;
    lastStartLatency_ = std::chrono::microseconds(-1);
    lastSoundGap_ = std::chrono::microseconds(-1);
    if (started && opened) {
        lastStartLatency_ = std::chrono::duration_cast<std::chrono::microseconds>(p.startedAt - asked);
    }
    if (started && p.startedAfterSilenceBytes >= 0 && deviceBytesPerSecond_ > 0) {
        lastSoundGap_ =
            std::chrono::microseconds(p.startedAfterSilenceBytes * 1000000 / deviceBytesPerSecond_);
    }
    lock.unlock();
    if (timesLog_ != nullptr && !stalled) {
        std::fprintf(timesLog_, "%s\t%d\t%lld\t%lld\t%lld\t%d\n", promptNameOf(path).c_str(), opened ? 1 : 0,
                     static_cast<long long>(lastStartLatency_.count()),
                     static_cast<long long>(lastGap_.count()), static_cast<long long>(lastSoundGap_.count()),
                     restarted_ ? 1 : 0);
        std::fflush(timesLog_);
    }
    return !stalled;
}

void PromptSound::endBackgroundPrompt() {
    if (device_ != 0) {
        const std::lock_guard<std::mutex> lock(playback_->mutex);
        std::erase_if(playback_->queue, [](const Playback::Queued& q) { return q.background; });
    }
}

void PromptSound::play(const std::string& path, bool background) {
    const Clock::time_point asked = Clock::now();
    writeLog(path, background);
    const std::string file = resolvePromptFile(path);
    if (file.empty()) {
        endBackgroundPrompt();
        return;
    }
    const bool opened = device_ == 0 && openDevice(kOpenWaitMs);
    const Clip* clip = clipFor(file);
    if (clip == nullptr || (device_ != 0 && clip->bytes.empty())) {
        endBackgroundPrompt();
        return;
    }
    if (device_ == 0) {
        // No sound, but the same time: the "delay" prompt is the program's
        // wait for the radio. The time spent waiting for a device counts.
        if (!background) {
            std::this_thread::sleep_until(asked + std::chrono::milliseconds(clip->durationMs));
        }
        return;
    }
    const std::uint64_t id = nextId_++;
    Clock::time_point queuedAt;
    {
        const std::lock_guard<std::mutex> lock(playback_->mutex);
        // What is left queued is either the last buffer of the foreground
        // prompt before this one, which plays on, or a background prompt,
        // which any prompt ends.
        std::erase_if(playback_->queue, [](const Playback::Queued& q) { return q.background; });
        playback_->queue.push_back(Playback::Queued{clip, 0, id, background});
        playback_->queued.notify_all();
        queuedAt = Clock::now();
        if (!background && drained_ != Clock::time_point{} && !opened) {
            lastGap_ = std::chrono::duration_cast<std::chrono::microseconds>(queuedAt - drained_);
        }
    }
    restarted_ = opened && !deviceStarted(queuedAt);
    if (restarted_) {
        // Opening a device empties the queue.
        clip = restartDevice(file, clip);
        if (clip == nullptr) {
            return;
        }
        const std::lock_guard<std::mutex> lock(playback_->mutex);
        playback_->queue.push_back(Playback::Queued{clip, 0, id, background});
        playback_->queued.notify_all();
    }
    if (!background && !waitUntilTaken(id, clip->durationMs, asked, opened, path)) {
        // The device stalled: it goes to the device thread to be closed, no
        // other is opened for a while, and the prompt ends silently in its time.
        closeDevice();
        noteFailure();
        std::this_thread::sleep_until(asked + std::chrono::milliseconds(clip->durationMs));
    }
}

}  // namespace vorlin::posix
