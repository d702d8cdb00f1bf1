#include "platform/posix/prompt_sound.h"

#include <SDL.h>
#include <dirent.h>
#include <errno.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/prompt_files.h"

namespace vorlin::posix {

namespace {

using Clock = std::chrono::steady_clock;

// A queued prompt that has not drained this long after its own length
// means a stalled device; it is then cut off rather than hang the program.
constexpr std::uint32_t kStallMarginMs = 1000;
// How long the device's first buffer waits for the prompt it was opened for.
constexpr int kFirstPromptWaitMs = 100;
// A device that has not asked for its first buffer this long after its
// prompt was queued is given up on and another one opened (see restartDevice).
constexpr int kDeviceStartMs = 10;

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

}  // namespace

PromptSound::PromptSound(const std::string& speechLogPath, const std::string& deviceName)
    : logPath_(speechLogPath), deviceName_(deviceName), start_(Clock::now()) {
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
}

PromptSound::~PromptSound() {
    closeDevice();
    if (audioUp_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (log_ != nullptr) {
        std::fclose(log_);
    }
    if (timesLog_ != nullptr) {
        std::fclose(timesLog_);
    }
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

bool PromptSound::startAudio() {
    if (audioTried_) {
        return audioUp_;
    }
    audioTried_ = true;
    // Without sound hardware only a sound server can play; trying ALSA then
    // fills standard error with its complaints on every start.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr && ::access("/dev/snd", F_OK) != 0) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio");
    }
    audioUp_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return audioUp_;
}

std::vector<std::string> PromptSound::deviceNames() {
    std::vector<std::string> names;
    if (!startAudio()) {
        return names;
    }
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        if (const char* name = SDL_GetAudioDeviceName(i, 0); name != nullptr) {
            names.emplace_back(name);
        }
    }
    return names;
}

void PromptSound::fill(void* link, std::uint8_t* stream, int length) {
    const auto* deviceLink = static_cast<const DeviceLink*>(link);
    deviceLink->owner->fill(*deviceLink, stream, static_cast<std::size_t>(length));
}

// On the audio thread: hands the device the queued prompts back to back and
// silence when there are none.
void PromptSound::fill(const DeviceLink& link, std::uint8_t* stream, std::size_t length) {
    std::size_t filled = 0;
    std::uint8_t silence = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        silence = deviceSilence_;
        if (!link.live) {
            lock.unlock();
            std::memset(stream, silence, length);
            return;
        }
        if (!deviceAsked_) {
            deviceAsked_ = true;
            taken_.notify_all();
            // The device was opened for a prompt that is being queued right
            // now. Its first buffer must carry that prompt: a sound server
            // that is handed silence first may not ask for more for a second
            // or more.
            queued_.wait_for(lock, std::chrono::milliseconds(kFirstPromptWaitMs),
                             [this] { return !queue_.empty(); });
        }
        while (filled < length && !queue_.empty()) {
            Queued& next = queue_.front();
            if (next.offset == 0) {
                startedId_ = next.id;
                startedAt_ = Clock::now();
                startedAfterSilenceBytes_ =
                    firstSinceOpen_ ? -1 : (gapOpen_ ? static_cast<std::int64_t>(silentBytes_) : 0);
                firstSinceOpen_ = false;
                gapOpen_ = false;
            }
            const std::size_t n = std::min(length - filled, next.clip->bytes.size() - next.offset);
            std::memcpy(stream + filled, next.clip->bytes.data() + next.offset, n);
            next.offset += n;
            filled += n;
            if (next.offset == next.clip->bytes.size()) {
                queue_.pop_front();
                if (queue_.empty()) {
                    gapOpen_ = true;
                    silentBytes_ = 0;
                    emptiedAt_ = Clock::now();
                }
            }
        }
        if (filled < length && gapOpen_) {
            silentBytes_ += length - filled;
        }
    }
    if (filled < length) {
        std::memset(stream + filled, silence, length - filled);
    }
    taken_.notify_all();
}

bool PromptSound::openDevice() {
    if (device_ != 0) {
        return true;
    }
    if (!startAudio()) {
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // A short device buffer (12 ms): a prompt starts soon after it is asked
    // for, and a foreground prompt, which returns as the device takes its
    // last full buffer so that the next word is queued without a gap, ends
    // at most two buffers before its length.
    want.samples = 256;
    auto link = std::make_unique<DeviceLink>();
    link->owner = this;
    want.callback = &PromptSound::fill;
    want.userdata = link.get();
    {
        // Set before the device opens: its thread may ask for the first
        // buffer at once.
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
        gapOpen_ = false;
        silentBytes_ = 0;
        startedAfterSilenceBytes_ = -1;
        firstSinceOpen_ = true;
        deviceAsked_ = false;
        emptiedAt_ = Clock::now();
    }
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(deviceName_.empty() ? nullptr : deviceName_.c_str(), 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    // A device opens paused, and a paused device is handed silence, after
    // which a sound server may wait a second or more before it asks for the
    // next buffer. Unpaused at once, the first buffer comes from fill, which
    // waits for the prompt about to be queued.
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 0);
    }
    deviceFailed_ = device_ == 0;
    if (device_ == 0) {
        return false;
    }
    deviceLink_ = std::move(link);
    if (have.format != deviceFormat_ || have.channels != deviceChannels_ || have.freq != deviceRate_) {
        clips_.clear();
    }
    deviceFormat_ = have.format;
    deviceChannels_ = have.channels;
    deviceRate_ = have.freq;
    deviceBytesPerSecond_ = bytesPerSecondOf(have);
    deviceBufferBytes_ = have.size;
    const std::lock_guard<std::mutex> lock(mutex_);
    deviceSilence_ = have.silence;
    return true;
}

bool PromptSound::deviceStarted() {
    std::unique_lock<std::mutex> lock(mutex_);
    return taken_.wait_for(lock, std::chrono::milliseconds(kDeviceStartMs), [this] { return deviceAsked_; });
}

// SDL opens a device paused and starts its thread at once; a thread that
// comes round before the device is unpaused hands the sound server a buffer
// of silence, and a sound server that had been idle may then not ask for the
// next buffer for a second or more: the first word after a silence would
// start that late. Such a device is left to its silence until it is closed
// with the next one, and the prompt goes to a new device.
const PromptSound::Clip* PromptSound::restartDevice(const std::string& file, const Clip* clip) {
    OpenDevice stuck{device_, std::move(deviceLink_)};
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stuck.link->live = false;
    }
    device_ = 0;
    if (!openDevice()) {
        // No second device: the prompt waits for the first one after all.
        device_ = stuck.id;
        deviceLink_ = std::move(stuck.link);
        deviceFailed_ = false;
        const std::lock_guard<std::mutex> lock(mutex_);
        deviceLink_->live = true;
        return clip;
    }
    givenUp_.push_back(std::move(stuck));
    clip = clipFor(file);
    return clip == nullptr || clip->bytes.empty() ? nullptr : clip;
}

void PromptSound::closeDevice() {
    // Closing waits for the device's thread to end, so its link is no
    // longer in use afterwards.
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    deviceLink_.reset();
    for (OpenDevice& d : givenUp_) {
        SDL_CloseAudioDevice(d.id);
    }
    givenUp_.clear();
}

int PromptSound::releaseWhenQuiet() {
    if (device_ == 0) {
        return -1;
    }
    Clock::duration quiet{};
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!queue_.empty()) {
            // A background prompt is playing; look again when it may have ended.
            return kReleaseAfterMs;
        }
        quiet = Clock::now() - emptiedAt_;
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

void PromptSound::waitUntilTaken(std::uint64_t id, std::uint32_t durationMs, Clock::time_point asked,
                                 bool opened, const std::string& path) {
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(durationMs + kStallMarginMs);
    std::unique_lock<std::mutex> lock(mutex_);
    // Back when the device holds the prompt's last buffer: the next prompt
    // is then queued straight behind it.
    const bool taken = taken_.wait_until(lock, giveUp, [this, id] {
        for (const Queued& q : queue_) {
            if (q.id == id) {
                return q.offset > 0 && q.clip->bytes.size() - q.offset <= deviceBufferBytes_;
            }
        }
        return true;
    });
    if (!taken) {
        // A stalled device: the prompt is cut off rather than hang the program.
        queue_.clear();
    }
    drained_ = Clock::now();
    const bool started = startedId_ == id;
    lastStartLatency_ = std::chrono::microseconds(-1);
    lastSoundGap_ = std::chrono::microseconds(-1);
    if (started && opened) {
        lastStartLatency_ = std::chrono::duration_cast<std::chrono::microseconds>(startedAt_ - asked);
    }
    if (started && startedAfterSilenceBytes_ >= 0 && deviceBytesPerSecond_ > 0) {
        lastSoundGap_ =
            std::chrono::microseconds(startedAfterSilenceBytes_ * 1000000 / deviceBytesPerSecond_);
    }
    lock.unlock();
    if (timesLog_ != nullptr) {
        std::fprintf(timesLog_, "%s\t%d\t%lld\t%lld\t%lld\t%d\n", promptNameOf(path).c_str(), opened ? 1 : 0,
                     static_cast<long long>(lastStartLatency_.count()),
                     static_cast<long long>(lastGap_.count()), static_cast<long long>(lastSoundGap_.count()),
                     restarted_ ? 1 : 0);
        std::fflush(timesLog_);
    }
}

void PromptSound::endBackgroundPrompt() {
    if (device_ != 0) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(queue_, [](const Queued& q) { return q.background; });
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
    const bool opened = device_ == 0 && openDevice();
    const Clip* clip = clipFor(file);
    if (clip == nullptr || (device_ != 0 && clip->bytes.empty())) {
        endBackgroundPrompt();
        return;
    }
    if (device_ == 0) {
        // No sound, but the same time: the "delay" prompt is the program's
        // wait for the radio.
        if (!background) {
            SDL_Delay(clip->durationMs);
        }
        return;
    }
    const std::uint64_t id = nextId_++;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // What is left queued is either the last buffer of the foreground
        // prompt before this one, which plays on, or a background prompt,
        // which any prompt ends.
        std::erase_if(queue_, [](const Queued& q) { return q.background; });
        queue_.push_back(Queued{clip, 0, id, background});
        queued_.notify_all();
        if (!background && drained_ != Clock::time_point{} && !opened) {
            lastGap_ = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - drained_);
        }
    }
    restarted_ = opened && !deviceStarted();
    if (restarted_) {
        // Opening a device empties the queue.
        clip = restartDevice(file, clip);
        if (clip == nullptr) {
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(Queued{clip, 0, id, background});
        queued_.notify_all();
    }
    if (!background) {
        waitUntilTaken(id, clip->durationMs, asked, opened, path);
    }
}

}  // namespace vorlin::posix
