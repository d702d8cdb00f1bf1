// The prompts spoken through the operator's own speech service and shown in
// braille: the words of a read-out go out as one phrase when the program
// would wait anyway, the radio exchange keeps the order and the pauses it has
// with the recordings, and a service that fails or goes quiet hands over to
// the recordings for the rest of the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/prompt_player.h"
#include "fake/fake_platform.h"
#include "fake/scripted_radio.h"
#include "fake/vocabulary.h"
#include "keys/virtual_keys.h"
#include "panel/program.h"
#include "platform/spoken_platform.h"
#include "platform/spoken_words.h"

namespace vorlin {
namespace {

using testing::FakeEntry;
using testing::FakePlatform;
using testing::ScriptedRadio;
using Lines = std::vector<std::string>;

// A speech service that writes each phrase into the fake's journal as
// "say [words]", so phrases, prompts and radio writes read in one order.
struct FakeSpeech : SpeechService {
    FakePlatform& fake;
    // What speak() answers, phrase by phrase; Spoken when the list runs out.
    std::vector<Result> answers;
    // Makes start() refuse; speak() is not affected by it.
    bool refuseStart = false;
    std::vector<std::chrono::milliseconds> timeouts;
    int cancels = 0;

    // Holds a reference only, so the fake has to outlive the service.
    explicit FakeSpeech(FakePlatform& f) : fake(f) {}
    std::string name() const override { return "fake speech"; }
    // The timeout and the phrase are recorded before the answer is chosen, so a phrase that then
    // fails or times out still stands in the journal. Tests rely on that to see what was tried
    // before the recordings took over.
    Result speak(const std::string& text, std::chrono::milliseconds timeout) override {
        timeouts.push_back(timeout);
        journal("[" + text + "]", false);
        if (answers.empty()) {
            return Result::Spoken;
        }
        const Result r = answers.front();
        answers.erase(answers.begin());
        return r;
    }
    // A refused start leaves no trace in the journal; an accepted one is marked as background,
    // which session() shows as "say& " instead of "say ".
    bool start(const std::string& text) override {
        if (refuseStart) {
            return false;
        }
        journal("[" + text + "]", true);
        return true;
    }
    void cancel() override {
        ++cancels;
        journal("[cancel]", false);
    }
    std::string lastError() const override { return "it broke"; }
    void journal(const std::string& text, bool background) {
        FakeEntry e;
        e.kind = FakeEntry::Kind::Say;
        e.text = text;
        e.background = background;
        fake.journal.push_back(e);
    }
};

// The platform owns this object, so the texts go to a list outside it, which the test can still
// read after the platform is gone.
struct FakeBraille : BrailleOutput {
    std::vector<std::string>& shown;
    explicit FakeBraille(std::vector<std::string>& s) : shown(s) {}
    void show(const std::string& text) override { shown.push_back(text); }
};

// A SpokenPlatform around the fake, with the fake speech (or none) and a
// braille display; "delay" is journalled as "say delay", the same as the
// recording of the pause.
struct Spoken {
    FakePlatform fake;
    // Borrowed: the platform owns the service. Null when built without speech, and not to be used
    // once the platform has been reset.
    FakeSpeech* speech = nullptr;
    std::vector<std::string> shown;
    std::vector<std::string> warnings;
    // Declared last so that it is destroyed first. Its destructor still speaks the words it has
    // collected, and that needs the fake, the shown list and the warnings to be alive.
    std::unique_ptr<SpokenPlatform> platform;

    explicit Spoken(bool withSpeech = true, bool withBraille = true, std::string logPath = "") {
        std::unique_ptr<SpeechService> s;
        if (withSpeech) {
            auto owned = std::make_unique<FakeSpeech>(fake);
            // Taken before the move below, after which the unique_ptr here is empty.
            speech = owned.get();
            s = std::move(owned);
        }
        std::unique_ptr<BrailleOutput> b;
        if (withBraille) {
            b = std::make_unique<FakeBraille>(shown);
        }
        SpokenPlatformSettings settings;
        settings.speechLogPath = std::move(logPath);
        // Stands in for the real wait, so tests take no time. A pause of 100 ms is written as
        // "delay"; any other length keeps its number, 250 ms for instance as "delay 250". This
        // lambda and the one for warnings capture this, so a Spoken must stay where it was built.
        settings.pause = [this](int ms) {
            FakeEntry e;
            e.kind = FakeEntry::Kind::Say;
            e.text = ms == 100 ? "delay" : "delay " + std::to_string(ms);
            fake.journal.push_back(e);
        };
        settings.warn = [this](const std::string& message) { warnings.push_back(message); };
        platform = std::make_unique<SpokenPlatform>(fake, std::move(s), std::move(b), std::move(settings));
    }
    void say(const std::string& name, bool background = false) {
        playPromptFile(*platform, "wave\\", name, background);
    }
    Lines session() const { return fake.session(1); }
};

// ---- A whole session: start-up, the first poll answered, F pressed.

struct Session {
    Lines said;     // prompt names, in order (with the recordings)
    Lines session;  // radio writes and prompts or phrases, in order
};

// The events, the settings and the radio are set up on the fake, while the panel runs on the
// platform passed beside it. Passing the fake twice gives the run with recordings; passing a
// SpokenPlatform around it gives the same run with speech.
Session runSession(FakePlatform& fake, Platform& platform) {
    ScriptedRadio radio = ScriptedRadio::k3();
    fake.setFileLines("vor-lin.cfg", {"com=1", "speed=38400", "power=5", "swr=0", "smcorr=0", "rptof=-1000",
                                      "catcom=0", "debug=0"});
    fake.port(1);
    radio.attach(fake, 1);
    // Two ticks: the frequency poll is sent, then its answer read and shown.
    fake.queueMessage(kWmTimer, 1);
    fake.queueMessage(kWmTimer, 1);
    fake.queueKey(vk::kF);
    EXPECT_EQ(runPanel(platform), 0);
    return {fake.said(), fake.session(1)};
}

// Leaves the radio commands and the pauses and drops prompts and phrases. Two sessions that agree
// after this sent the same commands with the pauses in the same places, however the words between
// them were spoken.
Lines writesOf(const Lines& session) {
    Lines r;
    for (const auto& line : session) {
        if (line.rfind("> ", 0) == 0 || line == "say delay") {
            r.push_back(line);
        }
    }
    return r;
}

Lines namesInLog(const std::string& path) {
    Lines names;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        // Takes everything after the first tab, so a background prompt would keep its second tab
        // and the word after it. On a line without a tab npos + 1 wraps round to 0 and the whole
        // line is kept.
        names.push_back(line.substr(tab + 1));
    }
    return names;
}

// The same session is run once with the recordings and once with speech, and the first run is the
// measure for the second: the commands and pauses must be equal, and the prompt names in the
// speech log must be those the recordings played.
TEST(OwnSpeechSession, StartUpAndFrequencyAreSpokenAsPhrasesInTheRecordingsOrder) {
    FakePlatform recorded;
    const Session withRecordings = runSession(recorded, recorded);

    const std::string log = ::testing::TempDir() + "own_speech_session.log";
    Session withSpeech;
    std::vector<std::string> shown;
    {
        // Lives in a block of its own so that the platform is destroyed, and with it the log
        // finished, before the log is read below. What the checks need is copied out first.
        Spoken spoken(true, true, log);
        withSpeech = runSession(spoken.fake, *spoken.platform);
        shown = spoken.shown;
        EXPECT_TRUE(spoken.warnings.empty());
    }
    // Every phrase where the recordings would have made the program wait;
    // the radio hears the same commands with the same pauses between them.
    const Lines expected = {
        "> AI0;",
        "> FA00007100000;",
        "> OM;",
        "say [connecting]",
        "say delay",
        "> MD1;",
        "> RA00;",
        "> NB0;",
        "> PC005;",
        "> FR0;",
        "> K31;",
        // sendCommand reads what is waiting before it writes.
        "say [K3 three point three]",
        "> MN023;",
        "> MP;",
        "say delay",
    };
    // Only the start and the end of the session are spelled out; the commands in between are
    // covered by the comparison with the recorded run.
    ASSERT_GE(withSpeech.session.size(), expected.size());
    EXPECT_EQ(Lines(withSpeech.session.begin(), withSpeech.session.begin() + expected.size()), expected);
    const Lines tail = {
        "say [preamp off]",
        "> FA;",
        "> BG;",
        "say [seven point one megahertz LSB connected]",
        "say [seven point one megahertz LSB]",
    };
    ASSERT_GE(withSpeech.session.size(), tail.size());
    const Lines end(withSpeech.session.end() - static_cast<long>(tail.size()), withSpeech.session.end());
    EXPECT_EQ(end, tail);
    EXPECT_EQ(writesOf(withSpeech.session), writesOf(withRecordings.session));

    // The speech log still names every prompt, as the recordings play them.
    EXPECT_EQ(namesInLog(log), withRecordings.said);
    // One entry per phrase. Digits that are spoken one by one are joined into a number here:
    // "seven point one megahertz" is shown as "7.1 MHz".
    EXPECT_EQ(shown, (Lines{"connecting", "K3 3.3", "preamp off", "7.1 MHz LSB connected", "7.1 MHz LSB"}));
    std::remove(log.c_str());
}

// ---- When a phrase is spoken.

struct FlushCase {
    const char* name;
    std::function<void(Spoken&)> act;
    Lines session;
};

class PhraseEnds : public ::testing::TestWithParam<FlushCase> {};

TEST_P(PhraseEnds, AtTheRightPoint) {
    Spoken s;
    s.fake.port(1);
    s.fake.comOpen(1, 38400);
    GetParam().act(s);
    // Read while the platform still exists, so a phrase that only its destructor would speak is
    // missing here and the case fails. The action itself has to bring the phrase out.
    EXPECT_EQ(s.session(), GetParam().session);
}

const FlushCase kFlushCases[] = {
    {"CollectedUntilThePause",
     [](Spoken& s) {
         s.say("1");
         s.say("4");
         s.say("point");
         s.say("0");
         s.say("mhz");
         // A write does not end the phrase: the command goes out at once while the five prompts
         // are still being collected, and so it stands first in the journal. The pause that
         // follows is what gets them spoken.
         s.platform->comWrite(1, "FA;");
         s.say("delay");
     },
     {"> FA;", "say [one four point zero megahertz]", "say delay"}},
    {"BeforeTheBytesWaitingAreCounted",
     [](Spoken& s) {
         s.say("preamp");
         s.say("on");
         // Counting the waiting bytes ends one phrase and the read below ends the next, so "preamp
         // on" and "off" stay apart.
         s.platform->comBytesWaiting(1);
         s.say("off");
         std::string buffer;
         s.platform->comRead(1, buffer, 255);
     },
     {"say [preamp on]", "say [off]"}},
    {"WhenTheHandlingOfAMessageEnds",
     [](Spoken& s) {
         // The handler says the same prompt for every message. Without an end of phrase after each
         // message, the two would run together into one.
         s.platform->openWindow(0, 0, 10, 10, "t", [&s](int, int) {
             s.say("nc");
             return 0;
         });
         s.fake.queueKey(vk::kF);
         s.platform->waitForEvents();
     },
     // One phrase per message: the key down and the key up.
     {"say [not connected]", "say [not connected]"}},
    {"BeforeWaitingForEvents",
     [](Spoken& s) {
         // No window is open here, so no handler can end the phrase; entering the wait has to do
         // it.
         s.say("cing");
         s.fake.queueMessage(kWmKeyUp, vk::kF);
         s.platform->waitForEvents();
     },
     {"say [connecting]"}},
    {"HelpIsNotWaitedForAndTheNextPromptCutsItOff",
     [](Spoken& s) {
         s.say("ok");
         // The collected "OK" is spoken before the help starts. The help runs in the background,
         // so the write below neither waits for it nor stops it; the next prompt with words
         // cancels it first and is then spoken.
         s.say("help.wav", true);
         s.platform->comWrite(1, "FA;");
         s.say("mhz");
         s.platform->waitForEvents();
     },
     {"say [OK]", "say& [" + std::string(wordsOfPrompt("help.wav")) + "]", "> FA;", "say [cancel]",
      "say [megahertz]"}},
    {"NamesWithoutWordsMakeNoPhrase",
     [](Spoken& s) {
         s.say(";");
         s.say("delay");
     },
     {"say delay"}},
};

// The last argument names each test after its case. googletest wants these names unique and made
// of letters and digits, which is why the case names are written as one word.
INSTANTIATE_TEST_SUITE_P(OwnSpeech, PhraseEnds, ::testing::ValuesIn(kFlushCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A service that fails or does not answer.

struct FallbackCase {
    const char* name;
    SpeechService::Result answer;
    Lines session;
};

class FallBack : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FallBack, ToTheRecordingsOnceForTheRestOfTheRun) {
    Spoken s;
    // Only the first phrase gets the bad answer, and the fake would answer Spoken to the next one.
    // So "say on" instead of "say [on]" shows that the service is not asked a second time.
    s.speech->answers = {GetParam().answer};
    s.say("1");
    s.say("4");
    s.say("delay");
    s.say("on");
    s.say("delay");
    s.platform->flush();
    EXPECT_EQ(s.session(), GetParam().session);
    EXPECT_FALSE(s.platform->speaking());
    // Exactly one warning, although a second phrase follows the failure, and it must name both the
    // service given up and what replaces it.
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_NE(s.warnings[0].find("fake speech"), std::string::npos);
    EXPECT_NE(s.warnings[0].find("recordings"), std::string::npos);
}

// The two cases differ in the cancel alone. A service that timed out may still be talking and is
// stopped before the recordings play; one that refused the phrase is not.
const FallbackCase kFallbackCases[] = {
    // The phrase that went unanswered is played with the recordings.
    {"NoEndReported",
     SpeechService::Result::TimedOut,
     {"say [one four]", "say [cancel]", "say 1", "say 4", "say delay", "say on", "say delay"}},
    {"ServiceRefused",
     SpeechService::Result::Failed,
     {"say [one four]", "say 1", "say 4", "say delay", "say on", "say delay"}},
};

INSTANTIATE_TEST_SUITE_P(OwnSpeech, FallBack, ::testing::ValuesIn(kFallbackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused start counts as a failure like any other: the help is played as a background
// recording, and the "ok" after it is a recording too, without another try at speech.
TEST(OwnSpeech, HelpRefusedIsPlayedWithTheRecordings) {
    Spoken s;
    s.speech->refuseStart = true;
    s.say("help.wav", true);
    s.say("ok");
    s.platform->flush();
    EXPECT_EQ(s.session(), (Lines{"say& help.wav", "say ok"}));
    EXPECT_EQ(s.warnings.size(), 1u);
}

TEST(OwnSpeech, APhraseIsGivenThreeTimesItsLengthAndTwoSeconds) {
    Spoken s;
    for (const char* name : {"1", "4", "point", "0", "7", "4", "mhz"}) {
        s.say(name);
    }
    s.platform->flush();
    const std::string text = "one four point zero seven four megahertz";
    // Seven prompts but one timeout, because the limit is set for the phrase as a whole and not
    // for each word.
    ASSERT_EQ(s.speech->timeouts.size(), 1u);
    EXPECT_EQ(s.speech->timeouts[0], 3 * s.speech->expectedLength(text) + std::chrono::milliseconds(2000));
    // Well above the 2.85 s this phrase takes with espeak-ng at rate 0.
    EXPECT_GT(s.speech->timeouts[0], std::chrono::milliseconds(2 * 2850));
}

// Without speech the prompts are played one by one as they come, yet braille still collects them
// into phrases, which end at the pause and at the flush.
TEST(OwnSpeech, BrailleBesideTheRecordingsShowsEachPhraseAndPlaysEveryPrompt) {
    Spoken s(false, true);
    s.say("s.wav");
    s.say("9");
    s.say("plus");
    s.say("delay");
    s.say("Power");
    s.say("5");
    s.say("watts");
    s.platform->flush();
    EXPECT_EQ(s.session(),
              (Lines{"say s.wav", "say 9", "say plus", "say delay", "say Power", "say 5", "say watts"}));
    EXPECT_EQ(s.shown, (Lines{"S 9 plus", "power 5 W"}));
}

TEST(OwnSpeech, TheSpeechLogKeepsItsFormat) {
    const std::string log = ::testing::TempDir() + "own_speech_format.log";
    {
        Spoken s(true, false, log);
        s.say("cing");
        s.say("help.wav", true);
    }
    // Opened in binary so that line ends are compared exactly as written, without translation on
    // Windows.
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A number, a tab and the prompt name as it was asked for, with its ".wav" if it had one; a
    // third column appears only for background prompts.
    EXPECT_TRUE(std::regex_match(text.str(), std::regex("[0-9]+\tcing\n[0-9]+\thelp\\.wav\tbackground\n")))
        << text.str();
    std::remove(log.c_str());
}

TEST(OwnSpeech, LastWordsAreSpokenWhenTheProgramEnds) {
    FakePlatform* fake = nullptr;
    Lines session;
    {
        Spoken s;
        fake = &s.fake;
        s.say("cfuep");
        // Nothing has flushed the phrase so far, so destroying the platform is what speaks it. The
        // fake is still alive at this point, and the session is copied before the block ends and
        // takes it away.
        s.platform.reset();
        session = fake->session(1);
    }
    EXPECT_EQ(session, (Lines{"say [Kestrava finished]"}));
}

// ---- The words.

TEST(OwnSpeechWords, EveryRecordingOfTheTableHasItsWordsBuiltIn) {
    // The loop below finds a recording without words; this count also finds a row of words without
    // a recording.
    ASSERT_EQ(kVocabularyRowCount, static_cast<int>(testing::vocabularyFiles().size()));
    for (const std::string& file : testing::vocabularyFiles()) {
        // Cuts the four characters of ".wav", so the lookup is made by the bare name.
        const std::string name = file.substr(0, file.size() - 4);
        // Compares two truth values, so it checks both directions: the pause must have no words,
        // and every other recording must have some.
        EXPECT_EQ(wordsOfPrompt(name).empty(), file == "delay.wav") << file;
    }
    EXPECT_EQ(wordsOfPrompt("Keyer"), "keyer");
    EXPECT_EQ(wordsOfPrompt("on.wav"), wordsOfPrompt("on"));
}

struct WordsCase {
    const char* name;
    Lines prompts;
    const char* spoken;
    const char* braille;
};

class PhraseText : public ::testing::TestWithParam<WordsCase> {};

// Both texts come from the same prompts. Speech keeps each digit a word of its own, while braille
// joins digits into numbers and shortens units.
TEST_P(PhraseText, SpokenAndInBraille) {
    EXPECT_EQ(spokenText(GetParam().prompts), GetParam().spoken);
    EXPECT_EQ(brailleText(GetParam().prompts), GetParam().braille);
}

// In braille "point" becomes a decimal point only when a digit follows, and a number that starts
// with it gets a 0 in front: point 4 7 5 gives 0.475. The prompt "21" stands for the words "to
// one", so 1 point 5 followed by it reads "1.5 to one" and not "1.521".
const WordsCase kWordsCases[] = {
    {"Frequency",
     {"1", "4", "point", "0", "7", "4", "mhz", "usb.wav", "connected"},
     "one four point zero seven four megahertz USB connected",
     "14.074 MHz USB connected"},
    {"BelowOneMegahertz", {"point", "4", "7", "5", "mhz"}, "point four seven five megahertz", "0.475 MHz"},
    {"Band", {"band", "4", "0", "metres"}, "band four zero metres", "band 40 m"},
    {"TwoNumbers", {"SWR", "1", "point", "5", "21"}, "SWR one point five to one", "SWR 1.5 to one"},
    {"PointNotBeforeADigit",
     {"keyer", "2", "0", "wpm", "point"},
     "keyer two zero words per minute point",
     "keyer 20 words per minute point"},
    {"NoWords", {";", "delay"}, "", ""},
};

INSTANTIATE_TEST_SUITE_P(OwnSpeech, PhraseText, ::testing::ValuesIn(kWordsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The options.

struct OptionCase {
    const char* name;
    std::vector<const char*> args;
    const char* speech;
    int rate;
    bool braille;
    // When set, the speech, rate and braille of the row are not compared and their values mean
    // nothing.
    bool error;
};

class OwnOutputOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OwnOutputOptions, AreRead) {
    // The first entry is the program name, as in main, so the options start at index 1.
    std::vector<char*> argv{const_cast<char*>("vorlin")};
    for (const char* a : GetParam().args) {
        argv.push_back(const_cast<char*>(a));
    }
    const PlatformOptions o = parsePlatformOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(!o.error.empty(), GetParam().error) << o.error;
    if (!GetParam().error) {
        EXPECT_EQ(o.speech, GetParam().speech);
        EXPECT_EQ(o.speechRate, GetParam().rate);
        EXPECT_EQ(o.braille, GetParam().braille);
    }
}

// The rate -40 must be taken as a value although it starts with a dash. 100 is accepted and 101
// refused, which fixes the upper limit; "5x" shows that the whole text has to be a number, and an
// empty value is an error, not 0.
const OptionCase kOptionCases[] = {
    {"RecordingsByDefault", {}, "recordings", 0, false, false},
    {"SpeechDispatcherAtARate",
     {"--speech", "speech-dispatcher", "--speech-rate", "-40"},
     "speech-dispatcher",
     -40,
     false,
     false},
    {"WithEqualsSigns", {"--speech=sapi", "--speech-rate=100", "--braille"}, "sapi", 100, true, false},
    {"UnknownService", {"--speech", "festival"}, "", 0, false, true},
    {"RateAboveRange", {"--speech-rate", "101"}, "", 0, false, true},
    {"RateNotANumber", {"--speech-rate", "5x"}, "", 0, false, true},
    {"RateEmpty", {"--speech-rate="}, "", 0, false, true},
};

INSTANTIATE_TEST_SUITE_P(OwnSpeech, OwnOutputOptions, ::testing::ValuesIn(kOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlin
