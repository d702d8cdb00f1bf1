/*
 * Checks how a prompt name becomes a path handed to the platform, and which names are refused
 * before they get that far. Two records are compared: PathRecorder keeps the raw path and the
 * background flag, while the journal of the fake platform keeps the "say" lines that session and
 * said return. A refused name must leave the recorder empty, and isSafePromptName must give the
 * same verdict as playPrompt.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/prompt_player.h"
#include "fake/fake_platform.h"
#include "speech/speech.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using Lines = std::vector<std::string>;

// Records the full path each prompt was played with.
class PathRecorder : public FakePlatform {
public:
    std::vector<std::pair<std::string, bool>> paths;
    // The call goes on to the base so that the journal is still filled; otherwise the "say" lines
    // expected from session(1) would be missing.
    void playWave(const std::string& path, bool background) override {
        paths.emplace_back(path, background);
        FakePlatform::playWave(path, background);
    }
};

TEST(PromptPlayer, PathIsTheFolderAndTheNameAsAsked) {
    PathRecorder fake;
    PanelState s{fake};
    // Letter case and a missing ".wav" are left to the platform, which
    // matches "Keyer" to keyer.wav and "on" to on.wav.
    playPrompt(s, "Keyer");
    playPrompt(s, "usb.wav");
    playPrompt(s, "on");
    playPrompt(s, "help.wav", true);
    EXPECT_EQ(fake.paths, (std::vector<std::pair<std::string, bool>>{{"wave\\Keyer", false},
                                                                     {"wave\\usb.wav", false},
                                                                     {"wave\\on", false},
                                                                     {"wave\\help.wav", true}}));
    // The journal leaves out the folder and writes "say&" for a prompt played in the background.
    EXPECT_EQ(fake.session(1), (Lines{"say Keyer", "say usb.wav", "say on", "say& help.wav"}));
}

TEST(PromptPlayer, NamesThatLeaveTheFolderOrNameNothingPlayNothing) {
    struct Row {
        const char* name;
        // A std::string holds the nul row as one real byte; a const char* would end there and
        // repeat the empty row.
        std::string prompt;
    } rows[] = {
        {"empty", ""},
        {"blank", " "},
        {"point", "."},
        {"two points", ".."},
        {"parent folder", "..\\cfgnf"},
        {"parent folder, slash", "../cfgnf"},
        {"slash", "a/b"},
        {"backslash", "a\\b"},
        {"absolute path", "/etc/passwd"},
        {"drive path", "c:\\x"},
        {"control character", std::string(1, '\x01')},
        {"nul", std::string(1, '\0')},
        {"line feed", "on\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        PathRecorder fake;
        PanelState s{fake};
        playPrompt(s, r.prompt);
        EXPECT_TRUE(fake.paths.empty());
        EXPECT_FALSE(isSafePromptName(r.prompt));
    }
}

TEST(PromptPlayer, OrdinaryNamesAreSafe) {
    for (const char* name :
         {"0", "9", "160", "point", "s.wav", "7.wav", "repeater.wav", "SWR", "g10", "delay"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isSafePromptName(name));
    }
}

TEST(PromptPlayer, PauseIsTheDelayPromptAndDigitsAreSpokenOneByOne) {
    FakePlatform fake;
    PanelState s{fake};
    pause(s);
    speakDigits(s, "14");
    speakDigits(s, " 7");  // the blank names no recording
    EXPECT_EQ(fake.said(), (Lines{"delay", "1", "4", "7"}));
}

TEST(PromptPlayer, ThePortFinderPlaysFromItsOwnFolderText) {
    PathRecorder fake;
    playPromptFile(fake, "wave\\", "radiofound");
    // The folder comes from the caller here, but the name is still checked, so just the first call
    // reaches the platform.
    playPromptFile(fake, "wave\\", "../radiofound");
    EXPECT_EQ(fake.paths, (std::vector<std::pair<std::string, bool>>{{"wave\\radiofound", false}}));
}

}  // namespace
}  // namespace vorlin
