#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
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

// A sound server the test can stop, as SIGSTOP stops PulseAudio: SDL's disk
// audio driver writes the device's sound into a pipe that this reads. While
// it is stopped nothing is read, and once the pipe is full the device's
// thread waits in its write, as it waits on a stopped server; before it has
// started, a device open waits for it, as it waits on a server that does
// not answer. A server stopped or not started comes back by itself after
// kBackAfter, so that a program that waits on it without a limit fails the
// test rather than hang it.
class PipeServer {
public:
    static constexpr auto kBackAfter = std::chrono::seconds(8);

    explicit PipeServer(const std::string& path) : path_(path) {
        ::unlink(path_.c_str());
        ok_ = ::mkfifo(path_.c_str(), 0600) == 0;
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
        // The driver's warning that it writes to a file, on every open.
        SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
        backAt_ = Clock::now() + kBackAfter;
        reader_ = std::thread([this] { run(); });
    }
    ~PipeServer() {
        ending_ = true;
        reader_.join();
        if (fd_ >= 0) {
            ::close(fd_);
        }
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
    bool ok() const { return ok_; }
    void start() { reading_ = true; }
    void resume() { reading_ = true; }
    void stop() {
        backAt_ = Clock::now() + kBackAfter;
        reading_ = false;
    }
    // Sound (bytes other than silence) the server has received so far.
    long long soundBytes() const { return sound_; }
    bool waitForSound(long long more, std::chrono::milliseconds limit) const {
        const long long before = sound_;
        const auto end = Clock::now() + limit;
        while (sound_ < before + more && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return sound_ >= before + more;
    }
    // Whether every device has closed its end of the pipe.
    bool waitUntilClosed(std::chrono::milliseconds limit) const {
        const auto end = Clock::now() + limit;
        while (!closed_ && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return closed_;
    }

private:
    void run() {
        char buffer[4096];
        while (!ending_) {
            if (!reading_ && Clock::now() >= backAt_.load()) {
                reading_ = true;
            }
            if (!reading_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (fd_ < 0) {
                fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
                // A small pipe: a stopped server holds up the device soon.
                ::fcntl(fd_, F_SETPIPE_SZ, 4096);
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) {
                continue;
            }
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                writerSeen_ = true;
                closed_ = false;
                sound_ += std::count_if(buffer, buffer + n, [](char c) { return c != 0; });
            } else if (n == 0) {
                // No writer: none yet, or the device closed.
                closed_ = writerSeen_.load();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }

    std::string path_;
    bool ok_ = false;
    int fd_ = -1;
    std::atomic<bool> reading_{false};
    std::atomic<bool> ending_{false};
    std::atomic<bool> writerSeen_{false};
    std::atomic<bool> closed_{false};
    std::atomic<long long> sound_{0};
    std::atomic<Clock::time_point> backAt_{};
    std::thread reader_;
};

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
        // A device writing into a pipe that is no longer read would end the
        // test by SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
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
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer cannot run within the address-space limit this test sets";
#endif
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

// The sound server stops in the middle of a phrase: the phrase goes on in
// its time, silently; the voice comes back soon after the server does; and
// with the server stopped again, neither releasing the device nor ending
// the program waits for it.
TEST_F(SoundTest, AStoppedSoundServerNeverHoldsTheProgram) {
    PipeServer server("server.fifo");
    ASSERT_TRUE(server.ok());
    server.start();
    auto sound = std::make_unique<PromptSound>("");
    sound->play("wave\\point", false);
    ASSERT_TRUE(sound->deviceOpen()) << "SDL has no disk audio driver here?";
    ASSERT_TRUE(server.waitForSound(1, std::chrono::seconds(2))) << "the server heard nothing";

    // The rest of the phrase: 500 ms of prompts. The device is given up once
    // it has asked for nothing for kStallMs, and the prompts after that take
    // their own time.
    server.stop();
    auto start = Clock::now();
    sound->play("wave\\delay", false);
    for (int i = 0; i < 4; ++i) {
        sound->play("wave\\usb.wav", false);
    }
    EXPECT_GE(msSince(start), 460) << "the prompts still take their length";
    EXPECT_LT(msSince(start), 500 + PromptSound::kStallMs + 500)
        << "the phrase waited for the stalled device";
    EXPECT_FALSE(sound->deviceOpen()) << "the stalled device was not given up";
    start = Clock::now();
    sound->play("wave\\delay", false);
    sound->play("wave\\point", false);
    EXPECT_GE(msSince(start), 330);
    EXPECT_LT(msSince(start), 350 + 300) << "the next phrase waited for the sound server";

    // The server is back: within the wait after a stalled device and a
    // phrase, the prompts play on a device again.
    server.resume();
    const long long heard = server.soundBytes();
    start = Clock::now();
    while (!(sound->deviceOpen() && server.soundBytes() > heard) && msSince(start) < 5000) {
        sound->play("wave\\delay", false);
    }
    EXPECT_TRUE(sound->deviceOpen()) << "no device after the server came back";
    EXPECT_TRUE(server.waitForSound(1, std::chrono::seconds(1))) << "the voice did not come back";
    EXPECT_LT(msSince(start), PromptSound::kFirstRetryMs + 1500);

    // Stopped again after the phrase, with the device open: the quiet time
    // ends, and the device is released and the program ended at once.
    server.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(PromptSound::kReleaseAfterMs + 50));
    start = Clock::now();
    EXPECT_EQ(sound->releaseWhenQuiet(), -1);
    EXPECT_LT(msSince(start), 200) << "releasing the device waited for the stopped server";
    start = Clock::now();
    sound.reset();
    EXPECT_LT(msSince(start), PromptSound::kEndWaitMs + 300) << "ending waited for the stopped server";

    server.resume();
    EXPECT_TRUE(server.waitUntilClosed(std::chrono::seconds(5))) << "the device was never closed";
}

// The server does not answer when the first prompt opens the device: that
// prompt waits a bounded time, the next ones not at all, and the voice
// comes with the server.
TEST_F(SoundTest, AnOpenThatDoesNotFinishNeverHoldsTheProgram) {
    PipeServer server("server.fifo");
    ASSERT_TRUE(server.ok());
    auto sound = std::make_unique<PromptSound>("");
    auto start = Clock::now();
    sound->play("wave\\delay", false);
    EXPECT_GE(msSince(start), 260);
    EXPECT_LT(msSince(start), PromptSound::kOpenWaitMs + 400) << "the open was waited for";
    start = Clock::now();
    for (int i = 0; i < 3; ++i) {
        sound->play("wave\\delay", false);
    }
    EXPECT_GE(msSince(start), 3 * 260);
    EXPECT_LT(msSince(start), 3 * 300 + 400) << "later prompts waited for the open";
    EXPECT_FALSE(sound->deviceOpen());

    server.start();
    start = Clock::now();
    while (!sound->deviceOpen() && msSince(start) < 3000) {
        sound->play("wave\\point", false);
    }
    ASSERT_TRUE(sound->deviceOpen()) << "the device that opened late was not taken up";
    sound->play("wave\\delay", false);
    EXPECT_TRUE(server.waitForSound(1, std::chrono::seconds(1))) << "the voice did not come";
    start = Clock::now();
    sound.reset();
    EXPECT_LT(msSince(start), PromptSound::kEndWaitMs + 300);
    EXPECT_TRUE(server.waitUntilClosed(std::chrono::seconds(5)));
}

// A freshly opened device whose first request comes in a normal time plays
// the prompt it was opened for: it is never given up for a second device.
TEST_F(SoundTest, ANormallyStartingDeviceIsNeverReplaced) {
    struct Row {
        const char* name;
        bool pipe;
    } drivers[] = {{"dummy driver", false}, {"disk driver into a pipe", true}};
    for (const Row& d : drivers) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<PipeServer> server;
        if (d.pipe) {
            server = std::make_unique<PipeServer>("server.fifo");
            ASSERT_TRUE(server->ok());
            server->start();
        } else {
            withDummyDevice();
        }
        std::vector<long long> firstBuffers;
        for (int round = 0; round < 15; ++round) {
            PromptSound sound("");
            sound.play("wave\\point", false);
            if (!sound.hasDevice()) {
                GTEST_SKIP() << "SDL has no " << d.name << " here";
            }
            EXPECT_FALSE(sound.lastRestarted()) << "round " << round << ": the device was replaced";
            firstBuffers.push_back(sound.lastFirstBuffer().count());
        }
        std::sort(firstBuffers.begin(), firstBuffers.end());
        std::printf("%s: first buffer after the prompt was queued: median %lld us, worst %lld us\n", d.name,
                    firstBuffers[firstBuffers.size() / 2], firstBuffers.back());
    }
}

}  // namespace
}  // namespace vorlin::posix
