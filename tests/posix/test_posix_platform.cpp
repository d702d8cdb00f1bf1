/*
 * Checks how command-line words become a running platform. parsePlatformOptions fills a
 * PlatformOptions, and createPlatform turns it into a platform, or returns null after writing the
 * reason to stderr; the last test drives a PosixPlatform directly. SDL takes its drivers from
 * environment variables, so tests that depend on the driver set them before creating any sound or
 * platform object. Those variables are not restored afterwards and stay set for later tests in the
 * same process.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "scratch_dir.h"
#include "wav_file.h"

namespace vorlin {
namespace {

using posix::testing::ScratchDir;

TEST(CreatePlatform, ASpeechLogThatCannotBeWrittenStopsTheProgramWithAReason) {
    ScratchDir dir;
    // The words are writable arrays because argv is an array of char*, to which a string literal
    // does not convert.
    char program[] = "vorlin";
    char option[] = "--speech-log";
    // Neither missing nor missing/folder is created in the scratch folder, so the log has nowhere
    // to be opened.
    char file[] = "missing/folder/speech.log";
    char* argv[] = {program, option, file};
    const PlatformOptions options = parsePlatformOptions(3, argv);
    ::testing::internal::CaptureStderr();
    const auto platform = createPlatform(options);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(platform, nullptr);
    EXPECT_NE(said.find("cannot write the speech log missing/folder/speech.log"), std::string::npos) << said;
}

TEST(CreatePlatform, PromptsPlayedThroughThePlatformAreLoggedByTheirNames) {
    ScratchDir dir;
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Only point gets a recording here. The other two names must still appear in the log, so
    // logging cannot hinge on a file in wave/.
    posix::testing::writeWav("wave/point.wav", 20);
    PlatformOptions options;
    options.speechLogPath = "speech.log";
    {
        // The inner scope destroys the platform before the log is read, so the check does not
        // depend on when the log is flushed.
        const auto platform = createPlatform(options);
        ASSERT_NE(platform, nullptr);
        platform->playWave("wave\\point", false);
        platform->playWave("wave\\help.wav", true);
        platform->playWave("wave\\Keyer", false);
    }
    const std::string log = ScratchDir::readFile("speech.log");
    std::string names;
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t tab = log.find('\t', at);
        const std::size_t end = log.find('\n', at);
        // These must be fatal: with end at npos, end + 1 wraps to 0 and the loop would start over
        // forever.
        ASSERT_NE(tab, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        // Only the text up to the first tab is dropped. For a line "T\tpoint\n", tab is 1 and end
        // is 7, so 5 characters from index 2 give "point"; a later tab, as before "background",
        // stays in the name.
        names += log.substr(tab + 1, end - tab - 1) + "|";
        at = end + 1;
    }
    EXPECT_EQ(names, "point|help.wav\tbackground|Keyer|");
}

// A sound server or a screen reader's service that goes away while the
// panel writes to it must not end the panel, whatever the options: a write
// to a closed socket fails instead of raising SIGPIPE. Ctrl+C still reaches
// the main thread, whose event loop acts on it.
TEST(CreatePlatform, ABrokenPipeNeverEndsThePanelAndCloseSignalsStayWithTheMainThread) {
    ScratchDir dir;
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Starting from the default action shows that the ignored state found below was set by
    // createPlatform and not left by an earlier test.
    std::signal(SIGPIPE, SIG_DFL);
    PlatformOptions options;
    const auto platform = createPlatform(options);
    ASSERT_NE(platform, nullptr);
    struct sigaction pipe {};
    // A null new action makes sigaction report the current one without changing it.
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &pipe), 0);
    EXPECT_EQ(pipe.sa_handler, SIG_IGN);
    sigset_t blocked;
    // With a null set the first argument has no effect; the call only reads the mask of this
    // thread, the one that ran createPlatform.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
    EXPECT_EQ(::sigismember(&blocked, SIGINT), 0);
    EXPECT_EQ(::sigismember(&blocked, SIGTERM), 0);
}

TEST(PlatformOptions, AudioDeviceOptionsAreTakenInBothForms) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string device;
        bool list;
        bool error;
    } rows[] = {
        {"device as the next argument", {"--audio-device", "Null Output"}, "Null Output", false, false},
        {"device after an equals sign", {"--audio-device=USB Audio"}, "USB Audio", false, false},
        {"listing", {"--list-audio-devices"}, "", true, false},
        {"device name missing", {"--audio-device"}, "", false, true},
        {"with the speech log", {"--speech-log", "s.log", "--audio-device", "A"}, "A", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> words{"vorlin"};
        words.insert(words.end(), r.args.begin(), r.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) {
            // The pointers refer to the strings inside words, so words must not grow once this
            // loop has begun.
            argv.push_back(w.data());
        }
        const PlatformOptions options = parsePlatformOptions(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.audioDevice, r.device);
        EXPECT_EQ(options.listAudioDevices, r.list);
        EXPECT_EQ(!options.error.empty(), r.error) << options.error;
    }
}

// The radio's own USB sound card may be the system's default device, and a
// prompt must never go out on the air: a device chosen by name is checked
// before the program does anything else.
TEST(CreatePlatform, AnAudioDeviceIsChosenByItsListedNameAndAnUnknownNameStopsTheProgram) {
    ScratchDir dir;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<std::string> names;
    {
        // The names come from a separate sound object that is gone before any platform is created.
        posix::PromptSound sound("");
        names = sound.deviceNames();
    }
    // The rows below call names.front(), which is undefined on an empty vector.
    if (names.empty()) {
        GTEST_SKIP() << "SDL lists no dummy audio device here";
    }
    struct Row {
        const char* name;
        std::string device;
        bool accepted;
    } rows[] = {
        {"a listed device", names.front(), true},
        {"a name that is not listed", "No Such Card", false},
        {"a listed name in other case", "NO SUCH " + names.front(), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PlatformOptions options;
        options.audioDevice = r.device;
        ::testing::internal::CaptureStderr();
        const auto platform = createPlatform(options);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(platform != nullptr, r.accepted) << said;
        if (!r.accepted) {
            EXPECT_NE(said.find("no audio device named \"" + r.device + "\""), std::string::npos) << said;
        }
    }
}

// The event loop closes the audio device once speech has ended.
TEST(PosixPlatform, TheEventLoopClosesTheAudioDeviceAfterSpeech) {
    ScratchDir dir;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    posix::testing::writeWav("wave/point.wav", 50);
    posix::PosixPlatform platform(PlatformOptions{});
    ASSERT_TRUE(platform.openWindow(0, 0, 200, 100, "test", [](int, int) { return 0; }));
    platform.playWave("wave\\point", false);
    // Without a device, deviceOpen could not become true, so this check comes before the
    // expectations about it.
    if (!platform.sound().hasDevice()) {
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    }
    EXPECT_TRUE(platform.sound().deviceOpen());
    const auto start = std::chrono::steady_clock::now();
    // Bounds the loop, so a device that never closes fails the test instead of hanging it.
    const auto giveUp = start + std::chrono::seconds(6);
    // The panel's poll timer keeps the loop turning, as in the program.
    platform.startTimer(50, 1);
    while (platform.sound().deviceOpen() && std::chrono::steady_clock::now() < giveUp) {
        platform.waitForEvents();
    }
    EXPECT_FALSE(platform.sound().deviceOpen());
    // The clock is read after playWave, so the measured time may fall slightly short of the
    // release delay; 100 ms of slack allows for that.
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(posix::PromptSound::kReleaseAfterMs - 100));
    platform.closeWindow();
}

}  // namespace
}  // namespace vorlin
