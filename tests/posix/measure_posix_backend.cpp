// Measures what the operator would feel: the processor time an idle panel
// takes with its 50 ms timer running, and the gap between two prompts.
// Usage: measure_posix_backend [seconds]   (needs a display, e.g. Xvfb)
//
// measure_posix_backend --first-buffer ROUNDS: opens the audio device for a
// prompt ROUNDS times and prints how long each device took, from the prompt
// queued, to ask for its first buffer, and how many were given up as not
// started (kDeviceStartMs). No display needed.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "platform/posix/prompt_sound.h"
#include "scratch_dir.h"
#include "wav_file.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int firstBuffers(int rounds) {
    vorlin::posix::testing::ScratchDir dir;
    vorlin::posix::testing::writeWav("wave/one.wav", 100, 22050);
    std::vector<long long> times;
    int replaced = 0;
    int without = 0;
    for (int i = 0; i < rounds; ++i) {
        vorlin::posix::PromptSound sound("");
        sound.play("wave\\one", false);
        if (!sound.deviceOpen() && !sound.lastRestarted()) {
            ++without;
        } else if (sound.lastRestarted()) {
            ++replaced;
        } else {
            times.push_back(sound.lastFirstBuffer().count());
        }
    }
    std::sort(times.begin(), times.end());
    const auto at = [&times](double q) {
        return times.empty() ? -1LL
                             : times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))];
    };
    std::printf(
        "first buffer of %d devices (us): min %lld, median %lld, 90%% %lld, max %lld; "
        "given up as not started %d (limit %d ms), no device %d\n",
        rounds, at(0), at(0.5), at(0.9), times.empty() ? -1LL : times.back(), replaced,
        vorlin::posix::PromptSound::kDeviceStartMs, without);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--first-buffer") == 0) {
        return firstBuffers(std::atoi(argv[2]));
    }
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    vorlin::posix::testing::ScratchDir dir;
    vorlin::posix::testing::writeWav("wave/one.wav", 200, 22050);
    vorlin::posix::testing::writeWav("wave/two.wav", 200, 22050);

    vorlin::PlatformOptions options;
    vorlin::posix::PosixPlatform platform(options);
    int ticks = 0;
    if (!platform.openWindow(250, 100, 950, 500, "measure", [&ticks](int message, int) {
            if (message == vorlin::kWmTimer) {
                ++ticks;
            }
            return 0;
        })) {
        return 1;
    }
    platform.setFont("Ariel", 36, 700);
    platform.moveTo(10, 10);
    platform.print("  14.074000");
    platform.startTimer(50, 1);

    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
        platform.waitForEvents();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    std::printf("idle loop: %d timer ticks in %.1f s, %.3f s processor time = %.2f %% of a core\n", ticks,
                wall, cpu, 100.0 * cpu / wall);
    platform.stopTimer(1);

    long long worst = 0;
    long long total = 0;
    platform.playWave("wave\\one", false);
    for (int i = 0; i < 20; ++i) {
        platform.playWave(i % 2 == 0 ? "wave\\two" : "wave\\one", false);
        const long long gap = platform.sound().lastGap().count();
        worst = gap > worst ? gap : worst;
        total += gap;
    }
    std::printf("prompt gap (queue drained to next queued), %s: mean %lld us, worst %lld us\n",
                platform.sound().hasDevice() ? "audio device" : "no audio device", total / 20, worst);
    platform.closeWindow();
    return 0;
}
