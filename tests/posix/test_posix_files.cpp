/*
 * Checks reading and writing of text lines against the exact bytes on disk, then replacing and
 * removing files, the shape of the clock strings, and key reading while standard input is a pipe.
 * The text file tests share a fixture: raw bytes are laid down and read back as lines, or lines
 * are written and the raw bytes compared.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "platform/posix/console.h"
#include "platform/posix/file_system.h"
#include "platform/text_files.h"
#include "scratch_dir.h"

namespace vorlin::posix {
namespace {

using testing::ScratchDir;

struct TextFileTest : ::testing::Test {
    // Declared before files, so the directory exists first and is removed only after files is
    // destroyed.
    ScratchDir dir;
    TextFiles files;

    // The ASSERT_ macros need a void function, so a failed open is only recorded here; the handle
    // then stays 0, readLine returns false and the loop ends at once.
    std::vector<std::string> readAll(const std::string& name) {
        int handle = 0;
        EXPECT_TRUE(files.open(handle, name, 'R'));
        std::vector<std::string> lines;
        std::string line;
        while (files.readLine(handle, line)) {
            lines.push_back(line);
        }
        EXPECT_EQ(line, "") << "the end of the file empties the buffer";
        files.close(handle);
        EXPECT_EQ(handle, 0);
        return lines;
    }
};

// A CR LF pair ends one line, not two: in the mixed row it ends "a", the lone LF after it gives
// the empty line, the CR ends "b", and "c" counts without an ending.
TEST_F(TextFileTest, LinesEndAtCrLfCrOrLf) {
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } rows[] = {
        {"CR LF", "COM3\r\n38400\r\n", {"COM3", "38400"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"mixed, last line unended", "a\r\n\nb\rc", {"a", "", "b", "c"}},
        {"empty lines kept", "\r\n\r\n", {"", ""}},
        {"CR CR LF is an empty line between", "a\r\r\nb", {"a", "", "b"}},
        {"empty file", "", {}},
        {"8-bit bytes pass", "\xB0\xFF\x01", {"\xB0\xFF\x01"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ScratchDir::writeFile("lines.txt", r.bytes);
        EXPECT_EQ(readAll("lines.txt"), r.lines);
    }
}

// Of the 300 characters 255 are kept; the other 45 must not come back as a line of their own
// before "next".
TEST_F(TextFileTest, LongLinesAreCutAt255AndTheRestSkipped) {
    const std::string longLine(300, 'x');
    ScratchDir::writeFile("long.txt", longLine + "\r\nnext\r\n");
    EXPECT_EQ(readAll("long.txt"), (std::vector<std::string>{std::string(255, 'x'), "next"}));
}

TEST_F(TextFileTest, WriteLineEndsWithCrLfAndIsOnDiskAtOnce) {
    int handle = 0;
    ASSERT_TRUE(files.open(handle, "debug.dat", 'W'));
    files.writeLine(handle, "TX=FA;");
    // Flushed: another reader sees it while the file is still open.
    EXPECT_EQ(ScratchDir::readFile("debug.dat"), "TX=FA;\r\n");
    files.writeLine(handle, "");
    files.close(handle);
    EXPECT_EQ(ScratchDir::readFile("debug.dat"), "TX=FA;\r\n\r\n");

    ASSERT_TRUE(files.open(handle, "debug.dat", 'A'));
    files.writeLine(handle, "RX=FA00014074000;");
    files.close(handle);
    EXPECT_EQ(ScratchDir::readFile("debug.dat"), "TX=FA;\r\n\r\nRX=FA00014074000;\r\n");

    ASSERT_TRUE(files.open(handle, "debug.dat", 'W'));
    files.close(handle);
    EXPECT_EQ(ScratchDir::readFile("debug.dat"), "") << "W empties an existing file";
}

TEST_F(TextFileTest, FailedOpensLeaveTheHandleAndHandleZeroDoesNothing) {
    // Any value but 0 would do: it shows that a missing file, a missing folder and an unknown mode
    // each leave the handle as it was.
    int handle = 7;
    EXPECT_FALSE(files.open(handle, "missing.cfg", 'R'));
    EXPECT_FALSE(files.open(handle, "nofolder/x.dat", 'W'));
    EXPECT_FALSE(files.open(handle, "x.dat", 'Q'));
    EXPECT_EQ(handle, 7);

    // Unlike the end of a file, which empties the buffer, handle 0 leaves it untouched.
    std::string buffer = "kept";
    EXPECT_FALSE(files.readLine(0, buffer));
    EXPECT_EQ(buffer, "kept");
    files.writeLine(0, "nowhere");
    int zero = 0;
    files.close(zero);
    EXPECT_EQ(zero, 0);
}

TEST_F(TextFileTest, RenameReplacesTheTargetAndDeleteRemoves) {
    ScratchDir::writeFile("savmem.tmp", "new\r\n");
    ScratchDir::writeFile("savmem.dat", "old\r\n");
    EXPECT_TRUE(replaceFile("savmem.tmp", "savmem.dat"));
    EXPECT_EQ(ScratchDir::readFile("savmem.dat"), "new\r\n");
    EXPECT_FALSE(replaceFile("savmem.tmp", "savmem.dat")) << "the source is gone";
    EXPECT_TRUE(removeFile("savmem.dat"));
    EXPECT_FALSE(removeFile("savmem.dat"));
}

TEST(LocalClock, DateAndTimeHaveTheirPictures) {
    // Only the shape is checked, not the calendar: 39-19-0000 would match too. The seconds may
    // start with 6, which lets a leap second through.
    EXPECT_TRUE(std::regex_match(localDate(), std::regex(R"([0-3][0-9]-[01][0-9]-[0-9]{4})"))) << localDate();
    EXPECT_TRUE(std::regex_match(localTime(), std::regex(R"([0-2][0-9]:[0-5][0-9]:[0-6][0-9])")))
        << localTime();
}

TEST(ConsoleKeys, APipeOnStandardInputIsNeverConsumed) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(pipeEnds[1], "q", 1), 1);
    // Keeps the real standard input, so it can be put back for the tests that follow in this
    // process.
    const int savedStdin = ::dup(STDIN_FILENO);
    ::dup2(pipeEnds[0], STDIN_FILENO);
    Console console;
    console.open();
    EXPECT_EQ(console.readKey(), "");
    console.close();
    ::dup2(savedStdin, STDIN_FILENO);
    ::close(savedStdin);
    // The pipe's write end is still open, so if the console had taken the byte, this read would
    // wait instead of returning 0.
    char left = 0;
    EXPECT_EQ(::read(pipeEnds[0], &left, 1), 1);
    EXPECT_EQ(left, 'q');
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace vorlin::posix
