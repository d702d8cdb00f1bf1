/*
 * Checks how a text of eight lines becomes fields of the panel state. The content goes into the
 * fake file vor-lin.cfg, readConfiguration turns it into fields, and the tests compare those. The
 * reader goes by the position of a line and of the characters in it, not by the names of the keys,
 * so line order and key length carry the meaning. Text that is missing or is no digit gives zero
 * or an empty text, while an absent file is also announced with a prompt.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "panel/configuration.h"

namespace vorlin {
namespace {

using testing::FakePlatform;

struct Configuration : ::testing::Test {
    FakePlatform fake;
    // Built from fake, so it must stay declared after it: members are constructed in the order of
    // their declaration.
    PanelState s{fake};

    // The eight lines of the sample file.
    std::vector<std::string> lines = {"com=3",    "speed=38400", "power=5",  "swr=0",
                                      "smcorr=1", "rptof=-1000", "catcom=0", "debug=0"};

    void read() { readConfiguration(s); }
    // The values of the sample configuration (config/vor-lin.cfg).
    void expectSampleValues() const {
        EXPECT_EQ(s.radioPort, 3);
        EXPECT_EQ(s.baudRate, 38400);
        EXPECT_EQ(s.powerLevel, 5);
        EXPECT_EQ(s.swrReport, 0);
        EXPECT_EQ(s.sMeterCorrection, 1);
        EXPECT_EQ(s.repeaterOffsetText, "-1000");
        EXPECT_EQ(s.relayPort, 0);
        EXPECT_EQ(s.debugEnabled, 0);
    }
    // Stores the current lines as the file and reads it, so a test changes lines first and then
    // calls this.
    void readLines() {
        fake.setFileLines("vor-lin.cfg", lines);
        readConfiguration(s);
    }
};

TEST_F(Configuration, SampleFileGivesEveryField) {
    readLines();
    expectSampleValues();
    EXPECT_TRUE(fake.said().empty());
}

TEST_F(Configuration, ShippedSampleFileHasKeysOfTheRightLengths) {
    const auto sample =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "config" / "vor-lin.cfg";
    // Binary mode keeps the line ends exactly as they are on disk, so the reader meets the same
    // bytes as in real use.
    std::ifstream in(sample, std::ios::binary);
    // An assertion rather than an expectation: without the sample the comparisons below would only
    // report misleading zeros.
    ASSERT_TRUE(in.good()) << sample;
    fake.files["vor-lin.cfg"] = std::string(std::istreambuf_iterator<char>(in), {});
    read();
    expectSampleValues();
}

// One line replaced; the field it sets and the value it must get.
struct LineCase {
    const char* name;
    int line;  // 1..8
    const char* text;
    // A pointer to member lets one table cover different integer fields; the loop applies it to
    // its own state with st.*r.field.
    int PanelState::*field;
    int expected;
};

// Two digits are read only at the exact length that has room for them: com=12 has 6 characters and
// gives 12, while com=123 has 7 and falls back to its last character, 3. Power does the same at 8
// characters, so power=100 gives 0, and the relay port at 9. The on/off settings are read at one
// fixed character, 5 for swr, 8 for smcorr and 7 for debug, so debug=10 gives 1.
TEST_F(Configuration, EachLineIsReadByItsPositionAndLength) {
    // The speed is the number that starts at character 7 and ends at the first non-digit, so
    // "speed=4800 baud" gives 4800.
    const LineCase rows[] = {
        {"port of one digit", 1, "com=7", &PanelState::radioPort, 7},
        {"port of two digits", 1, "com=12", &PanelState::radioPort, 12},
        {"port of three digits keeps the last", 1, "com=123", &PanelState::radioPort, 3},
        {"port line empty", 1, "", &PanelState::radioPort, 0},
        {"port line of one character", 1, "8", &PanelState::radioPort, 8},
        {"port with a letter", 1, "com=x", &PanelState::radioPort, 0},
        {"speed", 2, "speed=38400", &PanelState::baudRate, 38400},
        {"speed key alone", 2, "speed=", &PanelState::baudRate, 0},
        {"speed line shorter than the key", 2, "spe", &PanelState::baudRate, 0},
        {"speed followed by text", 2, "speed=4800 baud", &PanelState::baudRate, 4800},
        {"power of one digit on 7 characters", 3, "power=5", &PanelState::powerLevel, 5},
        {"power of two digits on 8 characters", 3, "power=10", &PanelState::powerLevel, 10},
        {"power of three digits keeps the last", 3, "power=100", &PanelState::powerLevel, 0},
        {"swr report on", 4, "swr=1", &PanelState::swrReport, 1},
        {"swr report reads only character 5", 4, "swr=12", &PanelState::swrReport, 1},
        {"swr report line too short", 4, "swr=", &PanelState::swrReport, 0},
        {"s-meter correction", 5, "smcorr=1", &PanelState::sMeterCorrection, 1},
        {"s-meter correction not a digit", 5, "smcorr=y", &PanelState::sMeterCorrection, 0},
        {"relay port of two digits on 9 characters", 7, "catcom=12", &PanelState::relayPort, 12},
        {"relay port 0 on 8 characters", 7, "catcom=0", &PanelState::relayPort, 0},
        {"relay port of one digit", 7, "catcom=4", &PanelState::relayPort, 4},
        {"debug on", 8, "debug=1", &PanelState::debugEnabled, 1},
        {"debug 2 is kept as 2", 8, "debug=2", &PanelState::debugEnabled, 2},
        {"debug reads only character 7", 8, "debug=10", &PanelState::debugEnabled, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A new platform and state for each row, so that a value left by an earlier row cannot
        // pass for the expected one.
        FakePlatform f;
        PanelState st{f};
        auto content = lines;
        // Rows count lines from 1, the vector from 0.
        content[static_cast<std::size_t>(r.line - 1)] = r.text;
        f.setFileLines("vor-lin.cfg", content);
        readConfiguration(st);
        EXPECT_EQ(st.*r.field, r.expected);
    }
}

TEST_F(Configuration, RepeaterOffsetIsTakenAsTextFromCharacters7To11) {
    struct Row {
        const char* name;
        const char* line;
        const char* expected;
    } rows[] = {
        {"minus offset", "rptof=-1000", "-1000"},
        {"plus offset", "rptof=+0500", "+0500"},
        {"longer line cut after 5", "rptof=-06000", "-0600"},
        {"short line", "rptof=-1", "-1"},
        {"key only", "rptof=", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        lines[5] = r.line;
        readLines();
        EXPECT_EQ(s.repeaterOffsetText, r.expected);
    }
}

// The values differ from the sample's wherever a line end could be mistaken for part of the text:
// a stray CR would change the length by which power=10 and catcom=12 are read as two digits. The
// CR row also ends without a line end, so the last line must count without one.
TEST_F(Configuration, AnyLineEndWorks) {
    struct Row {
        const char* name;
        const char* content;
    } rows[] = {
        {"CR LF",
         "com=3\r\nspeed=9600\r\npower=10\r\nswr=1\r\nsmcorr=1\r\nrptof=+0500\r\ncatcom=12\r\ndebug=1\r\n"},
        {"LF", "com=3\nspeed=9600\npower=10\nswr=1\nsmcorr=1\nrptof=+0500\ncatcom=12\ndebug=1\n"},
        {"CR", "com=3\rspeed=9600\rpower=10\rswr=1\rsmcorr=1\rrptof=+0500\rcatcom=12\rdebug=1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fake.files["vor-lin.cfg"] = r.content;
        read();
        EXPECT_EQ(s.radioPort, 3);
        EXPECT_EQ(s.baudRate, 9600);
        EXPECT_EQ(s.powerLevel, 10);
        EXPECT_EQ(s.swrReport, 1);
        EXPECT_EQ(s.sMeterCorrection, 1);
        EXPECT_EQ(s.repeaterOffsetText, "+0500");
        EXPECT_EQ(s.relayPort, 12);
        EXPECT_EQ(s.debugEnabled, 1);
    }
}

TEST_F(Configuration, MissingFileSaysCfgnfAndLeavesEveryFieldZero) {
    // Five fields start with other values, so their zeros below can only come from the read
    // itself.
    s.radioPort = 5;
    s.baudRate = 4800;
    s.relayPort = 3;
    s.debugEnabled = 1;
    s.repeaterOffsetText = "-0100";
    read();
    EXPECT_EQ(fake.said(), (std::vector<std::string>{"cfgnf"}));
    EXPECT_EQ(s.radioPort, 0);
    EXPECT_EQ(s.baudRate, 0);
    EXPECT_EQ(s.powerLevel, 0);
    EXPECT_EQ(s.swrReport, 0);
    EXPECT_EQ(s.sMeterCorrection, 0);
    EXPECT_TRUE(s.repeaterOffsetText.empty());
    EXPECT_EQ(s.relayPort, 0);
    EXPECT_EQ(s.debugEnabled, 0);
}

TEST_F(Configuration, ShortFileReadsTheMissingLinesAsEmpty) {
    lines.resize(3);
    s.relayPort = 7;
    s.debugEnabled = 1;
    readLines();
    EXPECT_EQ(s.radioPort, 3);
    EXPECT_EQ(s.baudRate, 38400);
    EXPECT_EQ(s.powerLevel, 5);
    EXPECT_EQ(s.sMeterCorrection, 0);
    EXPECT_TRUE(s.repeaterOffsetText.empty());
    EXPECT_EQ(s.relayPort, 0);
    EXPECT_EQ(s.debugEnabled, 0);
    EXPECT_TRUE(fake.said().empty());
}

TEST_F(Configuration, EmptyLineMovesTheFollowingValuesUpByOne) {
    // What the port finder leaves when it drops an empty line 4: line 5's
    // text is then read as line 4.
    lines = {"com=3", "speed=38400", "power=5", "smcorr=1", "rptof=-1000", "catcom=0", "debug=1"};
    readLines();
    EXPECT_EQ(s.swrReport, 0);              // "smcorr=1": character 5 is "r"
    EXPECT_EQ(s.sMeterCorrection, 1);       // "rptof=-1000": character 8 is "1"
    EXPECT_EQ(s.repeaterOffsetText, "=0");  // "catcom=0", characters 7 to 11
    EXPECT_EQ(s.relayPort, 1);              // "debug=1", its last character
    EXPECT_EQ(s.debugEnabled, 0);           // no line 8
}

TEST_F(Configuration, OverlongLineIsCutAndDoesNotSpillIntoTheNextLine) {
    lines[1] = "speed=" + std::string(300, '9');
    readLines();
    EXPECT_EQ(s.radioPort, 3);
    EXPECT_EQ(s.baudRate, 2147483647);  // 249 nines, held to the largest integer
    EXPECT_EQ(s.powerLevel, 5);
    EXPECT_EQ(s.swrReport, 0);
    EXPECT_EQ(s.repeaterOffsetText, "-1000");
    EXPECT_EQ(s.debugEnabled, 0);

    lines[1] = "speed=38400";
    // The 7 is character 301, beyond the cut, so it must not become the power level.
    lines[2] = std::string(300, 'p') + "7";
    readLines();
    EXPECT_EQ(s.powerLevel, 0);  // the line is cut at 255 "p": its last character is no digit
    EXPECT_EQ(s.swrReport, 0);
    EXPECT_EQ(s.sMeterCorrection, 1);
    EXPECT_EQ(s.repeaterOffsetText, "-1000");
}

}  // namespace
}  // namespace vorlin
