#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/prompt_sound.h"
#include "scratch_dir.h"
#include "wav_file.h"

namespace vorlin::posix {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ScratchDir;
using testing::writeWav;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

struct SoundTest : ::testing::Test {
    ScratchDir dir;
    void SetUp() override {
        writeWav("wave/point.wav", 50);
        writeWav("wave/USB.WAV", 50);
        writeWav("wave/keyer.wav", 50);
        writeWav("wave/S.wav", 50);
        writeWav("wave/help.wav", 2000);
        writeWav("wave/delay.wav", 300);
        writeWav("wave/g10.wav", 100, 22050);
        ScratchDir::writeFile("wave/broken.wav", "RIFF junk");
    }
    // No audio device at all: a driver that does not exist.
    static void withoutDevice() { ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1); }
    // A device that plays into nothing at the real rate.
    static void withDummyDevice() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(SoundTest, PromptPathsFindTheirFileWithoutRegardToCase) {
    struct Row {
        const char* name;
        const char* path;
        const char* file;
    } rows[] = {
        {"name without extension gets .wav", "wave\\point", "wave/point.wav"},
        {"capitals play the lower-case file", "wave\\Keyer", "wave/keyer.wav"},
        {"lower case finds the file in capitals", "wave\\usb.wav", "wave/USB.WAV"},
        {"a name with extension is taken as it is", "wave\\s.wav", "wave/S.wav"},
        {"missing prompt", "wave\\nothing", ""},
        {"a name ending in .wav is not given a second one", "wave\\point.wav", "wave/point.wav"},
        {"missing folder", "voice\\point", ""},
        {"empty name", "wave\\", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(PromptSound::resolve(r.path), r.file);
    }
}

TEST_F(SoundTest, SpeechLogHasOneFlushedLinePerPromptAskedFor) {
    withoutDevice();
    PromptSound sound("speech.log");
    ASSERT_TRUE(sound.logOk());
    sound.play("wave\\point", false);
    EXPECT_EQ(lines(ScratchDir::readFile("speech.log")).size(), 1u) << "flushed at once";
    sound.play("wave\\usb.wav", false);
    sound.play("wave\\Keyer", false);
    sound.play("wave\\nothing", false);
    sound.play("wave\\broken", false);
    sound.play("wave\\help.wav", true);
    sound.play("wave\\delay", false);

    const std::vector<std::string> expected = {
        "point", "usb.wav", "Keyer", "nothing", "broken", "help.wav\tbackground", "delay"};
    const std::vector<std::string> got = lines(ScratchDir::readFile("speech.log"));
    ASSERT_EQ(got.size(), expected.size());
    long long previous = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i]);
        const std::size_t tab = got[i].find('\t');
        ASSERT_NE(tab, std::string::npos);
        const std::string ms = got[i].substr(0, tab);
        ASSERT_FALSE(ms.empty());
        ASSERT_EQ(ms.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_GE(std::stoll(ms), previous);
        previous = std::stoll(ms);
        EXPECT_EQ(got[i].substr(tab + 1), expected[i]);
    }
}

TEST_F(SoundTest, SpeechLogThatCannotBeWrittenIsReported) {
    PromptSound sound("no/such/folder/speech.log");
    EXPECT_FALSE(sound.logOk());
    EXPECT_FALSE(sound.logError().empty());
}

// The recording's length is the wait for the radio, with or without a
// sound card; missing, unreadable and background prompts return at once.
TEST_F(SoundTest, ForegroundPromptsTakeTheirLengthOthersReturnAtOnce) {
    struct Row {
        const char* name;
        void (*device)();
    } devices[] = {{"no audio device", &SoundTest::withoutDevice},
                   {"dummy audio device", &SoundTest::withDummyDevice}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.name);
        d.device();
        PromptSound sound("");
        auto start = Clock::now();
        sound.play("wave\\delay", false);
        // With a device the call returns as the last buffer starts playing,
        // so the next prompt follows without a gap.
        EXPECT_GE(msSince(start), 260);
        EXPECT_LT(msSince(start), 800);

        start = Clock::now();
        sound.play("wave\\g10", false);  // a different rate from the device's
        EXPECT_GE(msSince(start), 60);
        EXPECT_LT(msSince(start), 500);

        start = Clock::now();
        sound.play("wave\\nothing", false);
        sound.play("wave\\broken", false);
        sound.play("wave\\help.wav", true);
        EXPECT_LT(msSince(start), 250) << "none of them waits for its recording";

        // The next prompt cuts the help off: it takes its own length only.
        start = Clock::now();
        sound.play("wave\\delay", false);
        EXPECT_GE(msSince(start), 260);
        EXPECT_LT(msSince(start), 800) << "the help prompt was cut off";
    }
}

// A recording whose header lies: a "data" chunk that claims far more than
// the file holds, or a rate no recording has.
std::string damagedWav(std::uint32_t rate, std::uint32_t claimedDataBytes, std::uint32_t dataBytes) {
    return testing::wavHeader(rate, claimedDataBytes) + std::string(dataBytes, '\0');
}

TEST_F(SoundTest, ARecordingWithADamagedHeaderNeitherTakesMemoryNorHoldsTheProgram) {
    withoutDevice();
    // Room for the program but not for what the damaged header claims.
    rlimit before{};
    ::getrlimit(RLIMIT_AS, &before);
    rlimit limited = before;
    limited.rlim_cur = std::min<rlim_t>(before.rlim_cur, rlim_t{1} << 31);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);

    // 100 ms of 8 kHz sound whose header claims 3.5 GB: it plays what it holds.
    ScratchDir::writeFile("wave/claims.wav", damagedWav(8000, 3'500'000'000u, 1600));
    // 400 bytes at 1 Hz would be 200 s of sound: no prompt is that long.
    ScratchDir::writeFile("wave/slow.wav", damagedWav(1, 400, 400));
    PromptSound sound("");
    auto start = Clock::now();
    sound.play("wave\\claims", false);
    const long long claimed = msSince(start);
    start = Clock::now();
    sound.play("wave\\slow", false);
    const long long slow = msSince(start);
    ::setrlimit(RLIMIT_AS, &before);

    EXPECT_GE(claimed, 80) << "the part of the recording the file holds is played";
    EXPECT_LT(claimed, 800);
    EXPECT_LT(slow, 250) << "a recording of a nonsense rate is refused";
}

TEST_F(SoundTest, ConsecutivePromptsFollowEachOtherWithoutAGap) {
    withDummyDevice();
    PromptSound sound("");
    sound.play("wave\\point", false);
    if (!sound.hasDevice()) {
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    }
    std::vector<long long> gaps;
    std::vector<long long> silences;
    for (int i = 0; i < 11; ++i) {
        sound.play(i % 2 == 0 ? "wave\\usb.wav" : "wave\\Keyer", false);
        gaps.push_back(sound.lastGap().count());
        silences.push_back(sound.lastSoundGap().count());
    }
    std::sort(gaps.begin(), gaps.end());
    std::sort(silences.begin(), silences.end());
    // The next prompt is queued before the device takes the last buffer of
    // the one before, so the device plays no silence between them (a
    // prompt queued only once the queue ran dry leaves up to a buffer).
    EXPECT_EQ(silences[5], 0) << "microseconds of silence the device played between two prompts";
    std::printf("gap between consecutive foreground prompts: median %lld us, worst %lld us\n", gaps[5],
                gaps.back());
    // The median, so that a busy machine descheduling the test once does not
    // fail it; reopening the audio device for each prompt would show in every gap.
    EXPECT_LT(gaps[5], 2000) << "microseconds from one prompt's drained queue to the next prompt queued";
}

// The device is opened for the first prompt and closed after a quiet time,
// so an idle program keeps no sound stream running; a prompt after that
// opens it again and still takes its own length.
TEST_F(SoundTest, TheAudioDeviceIsHeldOnlyWhileSpeechPlays) {
    withDummyDevice();
    PromptSound sound("");
    EXPECT_FALSE(sound.deviceOpen());
    EXPECT_EQ(sound.releaseWhenQuiet(), -1) << "nothing to close before the first prompt";
    sound.play("wave\\nothing", false);
    EXPECT_FALSE(sound.deviceOpen()) << "a missing prompt opens nothing";

    sound.play("wave\\point", false);
    if (!sound.hasDevice()) {
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    }
    EXPECT_TRUE(sound.deviceOpen());
    EXPECT_GE(sound.lastStartLatency().count(), 0) << "the device was opened for this prompt";
    sound.play("wave\\usb.wav", false);
    EXPECT_LT(sound.lastStartLatency().count(), 0) << "the next word plays on the open device";
    const auto lastWord = Clock::now();

    const int left = sound.releaseWhenQuiet();
    EXPECT_GT(left, 0);
    EXPECT_LE(left, PromptSound::kReleaseAfterMs);
    EXPECT_TRUE(sound.deviceOpen()) << "closed before the quiet time was over";
    for (int wait = left, rounds = 0; wait >= 0 && rounds < 10; wait = sound.releaseWhenQuiet(), ++rounds) {
        SDL_Delay(static_cast<Uint32>(wait) + 1);
    }
    EXPECT_FALSE(sound.deviceOpen()) << "still open after the quiet time";
    EXPECT_GE(msSince(lastWord), PromptSound::kReleaseAfterMs - 100);
    EXPECT_EQ(sound.releaseWhenQuiet(), -1);

    const auto start = Clock::now();
    sound.play("wave\\delay", false);
    EXPECT_GE(msSince(start), 260) << "the first prompt after a silence still takes its length";
    EXPECT_TRUE(sound.deviceOpen());
    EXPECT_GE(sound.lastStartLatency().count(), 0) << "opened again";
}

// A background prompt keeps the device until it has played out.
TEST_F(SoundTest, APlayingBackgroundPromptKeepsTheDevice) {
    withDummyDevice();
    PromptSound sound("");
    sound.play("wave\\help.wav", true);
    if (!sound.hasDevice()) {
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    }
    EXPECT_EQ(sound.releaseWhenQuiet(), PromptSound::kReleaseAfterMs) << "nothing to wait for but the prompt";
    EXPECT_TRUE(sound.deviceOpen());
}

}  // namespace
}  // namespace vorlin::posix
