#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "scratch_dir.h"
#include "wav_file.h"

namespace vorlin {
namespace {

using posix::testing::ScratchDir;

TEST(CreatePlatform, ASpeechLogThatCannotBeWrittenStopsTheProgramWithAReason) {
    ScratchDir dir;
    char program[] = "vorlin";
    char option[] = "--speech-log";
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
    posix::testing::writeWav("wave/point.wav", 20);
    PlatformOptions options;
    options.speechLogPath = "speech.log";
    {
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
        ASSERT_NE(tab, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        names += log.substr(tab + 1, end - tab - 1) + "|";
        at = end + 1;
    }
    EXPECT_EQ(names, "point|help.wav\tbackground|Keyer|");
}

}  // namespace
}  // namespace vorlin
