#include "platform/posix/prompt_sound.h"

#include <SDL.h>
#include <dirent.h>
#include <errno.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/posix/prompt_files.h"

namespace vorlin::posix {

namespace {

using Clock = std::chrono::steady_clock;

// A queued prompt that has not drained this long after its own length
// means a stalled device; it is then cut off rather than hang the program.
constexpr std::uint32_t kStallMarginMs = 1000;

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

}  // namespace

PromptSound::PromptSound(const std::string& speechLogPath) : logPath_(speechLogPath), start_(Clock::now()) {
    if (!logPath_.empty()) {
        log_ = std::fopen(logPath_.c_str(), "w");
        if (log_ == nullptr) {
            logError_ = std::strerror(errno);
        }
    }
}

PromptSound::~PromptSound() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
    if (audioUp_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (log_ != nullptr) {
        std::fclose(log_);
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

void PromptSound::openAudio() {
    audioTried_ = true;
    // Without sound hardware only a sound server can play; trying ALSA then
    // fills standard error with its complaints on every start.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr && ::access("/dev/snd", F_OK) != 0) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,pulseaudio");
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return;
    }
    audioUp_ = true;
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // A short device buffer: the queue is refilled promptly and the end of a
    // prompt is seen within a few milliseconds.
    want.samples = 512;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        return;
    }
    deviceFormat_ = have.format;
    deviceChannels_ = have.channels;
    deviceRate_ = have.freq;
    deviceBytesPerSecond_ = bytesPerSecondOf(have);
    deviceChunkMs_ = have.freq > 0 ? static_cast<std::uint32_t>(have.samples) * 1000 / have.freq : 0;
    SDL_PauseAudioDevice(device_, 0);
}

const PromptSound::Clip* PromptSound::clipFor(const std::string& file) {
    const auto cached = clips_.find(file);
    if (cached != clips_.end()) {
        return &cached->second;
    }
    SDL_AudioSpec audio{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(file.c_str(), &audio, &data, &length) == nullptr) {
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

void PromptSound::waitForDrain(std::uint32_t durationMs) {
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(durationMs + kStallMarginMs);
    for (;;) {
        const Uint32 queued = SDL_GetQueuedAudioSize(device_);
        if (queued == 0) {
            drained_ = Clock::now();
            return;
        }
        if (Clock::now() >= giveUp) {
            SDL_ClearQueuedAudio(device_);
            drained_ = Clock::now();
            return;
        }
        // The device takes the queue a buffer at a time: sleep through what
        // is certainly still queued, then look again in short slices.
        const std::uint32_t left = durationOf(queued, deviceBytesPerSecond_);
        SDL_Delay(left > deviceChunkMs_ + 2 ? left - deviceChunkMs_ - 1 : 1);
    }
}

void PromptSound::play(const std::string& path, bool background) {
    if (!audioTried_) {
        openAudio();
    }
    writeLog(path, background);
    // Any prompt ends a background prompt still playing.
    if (device_ != 0) {
        SDL_ClearQueuedAudio(device_);
    }
    const std::string file = resolvePromptFile(path);
    if (file.empty()) {
        return;
    }
    const Clip* clip = clipFor(file);
    if (clip == nullptr) {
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
    if (clip->bytes.empty()) {
        return;
    }
    SDL_QueueAudio(device_, clip->bytes.data(), static_cast<Uint32>(clip->bytes.size()));
    if (!background) {
        if (drained_ != Clock::time_point{}) {
            lastGap_ = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - drained_);
        }
        waitForDrain(clip->durationMs);
    }
}

}  // namespace vorlin::posix
