/*
 * Checks what updateConfiguration does with the result of a scan: which file it rewrites, what it
 * keeps, what it speaks and what happens when writing fails. No scan runs here; each test fills in
 * scanResult, foundPort and foundBaud by hand, makes the call, then looks at the fake's files and
 * prompts. The file checks compare the whole map, so a leftover ".new" file or a change to a
 * neighbouring file fails them too.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "finder/port_finder.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

// Ends each line with CR LF, the last one included; an empty list gives an empty string.
std::string crlf(const Lines& lines) {
    std::string content;
    for (const auto& l : lines) {
        content += l + "\r\n";
    }
    return content;
}

// Both ends count: from 3 to 19 gives 17 lines. When from is above to, the list is empty.
Lines numbered(const char* prefix, int from, int to) {
    Lines r;
    for (int i = from; i <= to; ++i) {
        r.push_back(prefix + std::to_string(i));
    }
    return r;
}

Lines concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// The first two lines are the ones an update replaces; the other six must come through unchanged.
// Tests that expect this file to be updated use a port other than 1, so a file left alone cannot
// pass.
const std::string kPanelFile =
    crlf({"com=1", "speed=4800", "power=10", "swr=0", "smeter=0", "offset-0600", "relay=0", "debug=0"});

// The whole folder before and after the update of one found radio.
struct UpdateRow {
    const char* name;
    Files before;
    int port;
    int baud;
    Files after;
};

// Runs one row on a platform of its own, so nothing carries over between rows. Only the last two
// prompts are checked here; the digits before them depend on port and rate and have their own
// test.
void runUpdate(const UpdateRow& r) {
    SCOPED_TRACE(r.name);
    FakePlatform fake;
    fake.files = r.before;
    FinderState f{fake};
    f.scanResult = 1;
    f.foundPort = r.port;
    f.foundBaud = r.baud;
    updateConfiguration(f);
    EXPECT_EQ(fake.files, r.after);
    const Lines said = fake.said();
    // Must be the ASSERT form: it leaves the function on a short list, before said.end() - 2 would
    // point in front of the first element.
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(Lines(said.end() - 2, said.end()), (Lines{"delay", "cfuep"}));
}

// Covers the choice of file and the handling of its lines. Taken together, the rows rank the
// names: vorlin.cfg gives way to vor-lin.cfg, that to brenox.cfg, and that to quimel.cfg. Only the
// winner is rewritten, and names are matched by case.
TEST(ConfigurationUpdate, LinesOneAndTwoAreReplacedAndTheRestKeptUnderTheNameRead) {
    // 46 characters over the limit; the row that uses it expects the first 254 kept and the rest
    // dropped, not carried into a line of their own.
    const std::string longLine(300, 'x');
    const UpdateRow rows[] = {
        {"the panel's own file",
         {{"vor-lin.cfg", kPanelFile}},
         3,
         38400,
         {{"vor-lin.cfg", crlf({"com=3", "speed=38400", "power=10", "swr=0", "smeter=0", "offset-0600",
                                "relay=0", "debug=0"})}}},
        {"an empty line is dropped and later lines move up",
         {{"vorlin.cfg", crlf({"com=1", "speed=4800", "x3", "", "x5"})}},
         4,
         38400,
         {{"vorlin.cfg", crlf({"com=4", "speed=38400", "x3", "x5"})}}},
        {"only lines 3 to 19 of a long file are kept",
         {{"vor-lin.cfg", crlf(numbered("line", 1, 25))}},
         2,
         4800,
         {{"vor-lin.cfg", crlf(concat({{"com=2", "speed=4800"}, numbered("line", 3, 19)}))}}},
        {"two-digit port and six-digit rate",
         {{"vor-lin.cfg", kPanelFile}},
         12,
         115200,
         {{"vor-lin.cfg", crlf({"com=12", "speed=115200", "power=10", "swr=0", "smeter=0", "offset-0600",
                                "relay=0", "debug=0"})}}},
        {"three-digit port",
         {{"vor-lin.cfg", crlf({"com=1", "speed=4800"})}},
         256,
         1200,
         {{"vor-lin.cfg", crlf({"com=256", "speed=1200"})}}},
        {"a one-line file gains both lines",
         {{"vor-lin.cfg", crlf({"com=1"})}},
         5,
         9600,
         {{"vor-lin.cfg", crlf({"com=5", "speed=9600"})}}},
        {"an empty file gains both lines",
         {{"vor-lin.cfg", ""}},
         5,
         9600,
         {{"vor-lin.cfg", crlf({"com=5", "speed=9600"})}}},
        {"old lines 1 and 2 are dropped whatever they held",
         {{"vor-lin.cfg", crlf({"power=10", "swr=0", "smeter=0"})}},
         7,
         19200,
         {{"vor-lin.cfg", crlf({"com=7", "speed=19200", "smeter=0"})}}},
        {"LF, CR and a last line without its end are read as lines",
         {{"vor-lin.cfg", "com=1\nspeed=4800\rpower=10\r\nswr=0\n\nsmeter=0"}},
         1,
         2400,
         {{"vor-lin.cfg", crlf({"com=1", "speed=2400", "power=10", "swr=0", "smeter=0"})}}},
        {"a line longer than 254 characters keeps its first 254",
         {{"vor-lin.cfg", crlf({"com=1", "speed=4800", longLine, "swr=0"})}},
         3,
         38400,
         {{"vor-lin.cfg", crlf({"com=3", "speed=38400", longLine.substr(0, 254), "swr=0"})}}},
        {"the last of several files wins: quimel over vorlin",
         {{"vorlin.cfg", kPanelFile}, {"quimel.cfg", crlf({"com=1", "speed=4800", "q3"})}},
         4,
         38400,
         {{"vorlin.cfg", kPanelFile}, {"quimel.cfg", crlf({"com=4", "speed=38400", "q3"})}}},
        {"brenox over the panel's own file",
         {{"vor-lin.cfg", kPanelFile}, {"brenox.cfg", crlf({"com=1", "speed=4800", "b3"})}},
         4,
         38400,
         {{"vor-lin.cfg", kPanelFile}, {"brenox.cfg", crlf({"com=4", "speed=38400", "b3"})}}},
        {"quimel over brenox",
         {{"brenox.cfg", crlf({"b1"})}, {"quimel.cfg", crlf({"q1"})}},
         4,
         38400,
         {{"brenox.cfg", crlf({"b1"})}, {"quimel.cfg", crlf({"com=4", "speed=38400"})}}},
        {"the panel's own vor-lin.cfg is updated, not an older vorlin.cfg beside it",
         {{"vor-lin.cfg", crlf({"com=1", "speed=4800", "p3"})}, {"vorlin.cfg", crlf({"v1"})}},
         4,
         38400,
         {{"vor-lin.cfg", crlf({"com=4", "speed=38400", "p3"})}, {"vorlin.cfg", crlf({"v1"})}}},
        {"vorlin.cfg alone is updated under its own name",
         {{"vorlin.cfg", crlf({"com=1", "speed=4800", "v3"})}},
         4,
         38400,
         {{"vorlin.cfg", crlf({"com=4", "speed=38400", "v3"})}}},
        {"upper-case names are not configuration files",
         {{"VORLIN.cfg", kPanelFile}, {"Vor-lin.cfg", kPanelFile}},
         4,
         38400,
         {{"VORLIN.cfg", kPanelFile}, {"Vor-lin.cfg", kPanelFile}}},
        {"no configuration file: nothing is written",
         {{"savmem.dat", "x\r\n"}},
         4,
         38400,
         {{"savmem.dat", "x\r\n"}}},
    };
    for (const auto& r : rows) {
        runUpdate(r);
    }
}

struct SpokenRow {
    const char* name;
    int port;
    int baud;
    // False leaves the folder without a configuration file; the speech must not differ.
    bool withFile;
    Lines said;
};

// Compares the complete list of prompts, so an extra or missing one fails as well. Port 12 is
// spoken as "1", "2" and 115200 as six single digits, never as whole numbers.
TEST(ConfigurationUpdate, TheResultIsSpokenDigitByDigitThenTheClosingPrompts) {
    const SpokenRow rows[] = {
        {"port 3 at 38400",
         3,
         38400,
         true,
         {"radiofound", "3", "speed", "3", "8", "4", "0", "0", "baud", "delay", "delay", "cfuep"}},
        {"port 12 at 115200",
         12,
         115200,
         true,
         {"radiofound", "1", "2", "speed", "1", "1", "5", "2", "0", "0", "baud", "delay", "delay", "cfuep"}},
        {"no file: the same words",
         3,
         38400,
         false,
         {"radiofound", "3", "speed", "3", "8", "4", "0", "0", "baud", "delay", "delay", "cfuep"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform fake;
        if (r.withFile) {
            fake.files["vor-lin.cfg"] = kPanelFile;
        }
        FinderState f{fake};
        f.scanResult = 1;
        f.foundPort = r.port;
        f.foundBaud = r.baud;
        updateConfiguration(f);
        EXPECT_EQ(fake.said(), r.said);
    }
}

// A result of 0 speaks "rnf" and -1 speaks nothing; neither may touch a file.
TEST(ConfigurationUpdate, WithoutARadioOnlyRadioNotFoundIsSpokenAndNoFileChanges) {
    for (int result : {0, -1}) {
        SCOPED_TRACE(result);
        FakePlatform fake;
        fake.files["vor-lin.cfg"] = kPanelFile;
        fake.files["quimel.cfg"] = "q\r\n";
        // A copy taken before the call, since fake.files itself is what the update would change.
        const Files before = fake.files;
        FinderState f{fake};
        f.scanResult = result;
        // A port and rate are filled in although no radio was found, so code that ignored
        // scanResult would write them and be caught.
        f.foundPort = 3;
        f.foundBaud = 38400;
        updateConfiguration(f);
        EXPECT_EQ(fake.said(), result == 0 ? Lines{"rnf"} : Lines{});
        EXPECT_EQ(fake.files, before);
    }
}

// Why the new file cannot take the old one's place.
struct FailureRow {
    const char* name;
    // The name put into unwritableFiles, where opening for writing and deleting fail.
    std::string unwritable;
};

// In the first row the ".new" file never comes to be; in the second it can be written, but the old
// file cannot be removed for it. Both must end with the old content alone in the folder, so the
// second also demands that the ".new" file is cleared away. "invalid" is spoken just before the
// closing "cfuep".
TEST(ConfigurationUpdate, WhenTheNewFileCannotBeMadeTheOldOneStaysAndInvalidIsSpoken) {
    const FailureRow rows[] = {
        {"the new file cannot be created", "vor-lin.cfg.new"},
        {"the new file cannot replace the old", "vor-lin.cfg"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform fake;
        fake.files["vor-lin.cfg"] = kPanelFile;
        fake.unwritableFiles.insert(r.unwritable);
        FinderState f{fake};
        f.scanResult = 1;
        f.foundPort = 3;
        f.foundBaud = 38400;
        updateConfiguration(f);
        EXPECT_EQ(fake.files, (Files{{"vor-lin.cfg", kPanelFile}}));
        EXPECT_EQ(fake.said(), (Lines{"radiofound", "3", "speed", "3", "8", "4", "0", "0", "baud", "delay",
                                      "delay", "invalid", "cfuep"}));
    }
}

// A disk that fills up after a number of lines: later writes are lost
// without a word, as a buffered write to a full disk is.
struct FullDiskPlatform : FakePlatform {
    // Lines still accepted; at 0 each further line is dropped.
    int linesLeft = 0;
    // The call returns nothing, so the caller cannot learn of the loss from it and has to find out
    // by other means before it replaces the old file.
    void writeLine(int handle, std::string_view text) override {
        if (linesLeft > 0) {
            --linesLeft;
            FakePlatform::writeLine(handle, text);
        }
    }
};

// The complete new file has eight lines. Room for 0 leaves it empty, 2 leaves just the port and
// speed, and 7 loses only the last line, the cut that is hardest to notice.
TEST(ConfigurationUpdate, ANewFileCutShortByAFullDiskNeverReplacesTheOldOne) {
    for (int linesWritten : {0, 1, 2, 7}) {
        SCOPED_TRACE(linesWritten);
        FullDiskPlatform fake;
        fake.linesLeft = linesWritten;
        fake.files["vor-lin.cfg"] = kPanelFile;
        FinderState f{fake};
        f.scanResult = 1;
        f.foundPort = 3;
        f.foundBaud = 38400;
        updateConfiguration(f);
        EXPECT_EQ(fake.files, (Files{{"vor-lin.cfg", kPanelFile}}));
        const Lines said = fake.said();
        // "invalid" must stand between the last "delay" and "cfuep", so the operator hears that
        // the update failed.
        EXPECT_EQ(Lines(said.end() - 3, said.end()), (Lines{"delay", "invalid", "cfuep"}));
    }
}

// The old ".new" content must be overwritten rather than added to, and the file must be gone
// afterwards: the expected map holds one name, with no trace of "half written".
TEST(ConfigurationUpdate, AStaleNewFileFromAnEarlierRunIsReplaced) {
    FakePlatform fake;
    fake.files["vor-lin.cfg"] = kPanelFile;
    fake.files["vor-lin.cfg.new"] = "half written\r\n";
    FinderState f{fake};
    f.scanResult = 1;
    f.foundPort = 6;
    f.foundBaud = 4800;
    updateConfiguration(f);
    EXPECT_EQ(fake.files, (Files{{"vor-lin.cfg", crlf({"com=6", "speed=4800", "power=10", "swr=0", "smeter=0",
                                                       "offset-0600", "relay=0", "debug=0"})}}));
}

}  // namespace
}  // namespace vorlin
