/*
 * Keeps the list of prompt names and the table of recordings in step, and checks that a test fails
 * when it plays a prompt that has no recording. A name is first turned into a lower-case file name
 * ending in .wav, so different spellings share one recording. Playing goes through a PanelState
 * tied to a FakePlatform, which notes each prompt as it was asked for.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "fake/vocabulary.h"
#include "speech/speech.h"

namespace vorlin {
namespace {

using testing::AllowUnknownPrompts;
using testing::FakePlatform;
using testing::inVocabulary;
using testing::vocabularyFileOf;
using testing::vocabularyFiles;

// Every prompt name either program uses, spelt as the program spells it.
const std::vector<std::string> kProgramNames = {
    // digits
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    // numbers with recordings of their own
    "10", "12", "15", "17", "20", "30", "40", "60", "80", "160", "21",
    // units and joining words
    "point", "mhz", "khz", "bw", "watts", "metres", "un", "wpm", "s.wav", "plus", "SWR", "g10", "band", "is",
    // modes
    "lsb.wav", "usb.wav", "cw.wav", "am.wav", "fm.wav", "nar", "repeater.wav", "repeater",
    // functions and controls
    "preamp", "at", "nb", "nr", "notch", "apf", "tuner", "mon", "keyer", "Keyer", "ag", "rf", "Power", "lev",
    "tx", "tune.wav", "split", "vfoa", "vfob", "extcm", "spot", "channel", "mn", "mp", "options", "help.wav",
    // states and answers
    "on", "on.wav", "off", "off.wav", "ok", "noread", "invalid", "tog", "max", "min", "quit", "connected",
    // messages
    "nc", "ton", "cfgnf", "cing", "rnf", "vrnf", "k3", "kx2", "kx3", "EF", "sch", "gch", "delay",
    // the port finder
    "kstv", "ksts", "fcps", "radiofound", "speed", "baud", "cfuep",
    // the S-meter digit is played with ".wav" added
    "0.wav", "7.wav", "9.wav"};

// Compares both directions: each listed name must be in the table, and the table may hold no file
// that the list does not reach. A new prompt needs an entry in both and a new count.
TEST(Vocabulary, TheTableHoldsExactlyTheRecordingsTheProgramsName) {
    std::set<std::string> named;
    for (const auto& name : kProgramNames) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(inVocabulary(name));
        named.insert(vocabularyFileOf(name));
    }
    // Spellings collapse in the set: "on" and "on.wav" are one file, as are "keyer" and "Keyer",
    // so the count is lower than the number of list entries.
    EXPECT_EQ(named.size(), 97u);
    EXPECT_EQ(vocabularyFiles(), named);
}

TEST(Vocabulary, NamesAreMatchedWithoutCaseAndWithOrWithoutWav) {
    struct Row {
        const char* label;
        const char* name;
        const char* file;
    } rows[] = {
        {"capital letter", "Keyer", "keyer.wav"},   {"all capitals", "SWR", "swr.wav"},
        {"no extension", "on", "on.wav"},           {"with extension", "on.wav", "on.wav"},
        {"digit with extension", "7.wav", "7.wav"}, {"capital extension", "USB.WAV", "usb.wav"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(vocabularyFileOf(r.name), r.file);
        EXPECT_TRUE(inVocabulary(r.name));
    }
}

TEST(Vocabulary, OnlySinglePunctuationMayNameNoRecording) {
    // Characters of a radio reply spoken one by one: ";" and "-" are silent by
    // design; a letter or an unknown word is a prompt with no recording.
    for (const char* name : {";", "-", "+", "?"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(inVocabulary(name));
    }
    // Near misses: "11" has no recording of its own although "10" and "12" do, two punctuation
    // marks are no longer a single one, and only one ".wav" is taken as the extension.
    for (const char* name : {"x", "A", "mhzz", "on.wave", "11", ";;", "tuner.wav.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(inVocabulary(name));
    }
}

TEST(Vocabulary, PlayingAPromptWithoutARecordingFailsTheTest) {
    // The macro expects exactly one failure containing the given text, so this also proves that
    // "usb.wav" plays without one.
    EXPECT_NONFATAL_FAILURE(
        {
            FakePlatform fake;
            PanelState s{fake};
            playPrompt(s, "usb.wav");
            playPrompt(s, "megahertz");
        },
        "prompt \"megahertz\" has no recording");
}

TEST(Vocabulary, VocabularyNamesAndReplyPunctuationPlayWithoutFailure) {
    FakePlatform fake;
    PanelState s{fake};
    playPrompt(s, "Keyer");
    playPrompt(s, "Power");
    // The reply is spoken character by character, and the closing ";" is let through as
    // punctuation.
    speakDigits(s, "14;");
    EXPECT_EQ(fake.said(), (std::vector<std::string>{"Keyer", "Power", "1", "4", ";"}));
}

TEST(Vocabulary, ATestMayAllowMadeUpNames) {
    FakePlatform fake;
    PanelState s{fake};
    {
        // The permission lasts as long as this object, so it ends with the inner block; the same
        // name played afterwards must fail again.
        AllowUnknownPrompts allow;
        playPrompt(s, "madeup");
    }
    EXPECT_NONFATAL_FAILURE(
        {
            FakePlatform other;
            PanelState t{other};
            playPrompt(t, "madeup");
        },
        "madeup");
    // The refused prompt went to the other platform, so this one holds a single entry.
    EXPECT_EQ(fake.said(), (std::vector<std::string>{"madeup"}));
}

}  // namespace
}  // namespace vorlin
