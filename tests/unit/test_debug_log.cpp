/*
 * Runs the debug log against a fake file and a fake radio. openDebugLog starts debug.dat with a
 * header and keeps the handle in debugFile; after that sendCommand and readReply add their own
 * records, and writeDebugRecord adds the others. A handle of zero means that there is no log, and
 * records are then dropped without a prompt. Commands still reach the radio in that case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "link/cat.h"
#include "link/debug_log.h"

namespace vorlin {
namespace {

using testing::FakePlatform;
using Lines = std::vector<std::string>;

// The header made from the fake's preset date and time; a change of the program's version text
// must be repeated here.
constexpr const char* kHeader = "VORLIN 3.3b  16-12-2026   10:22:08";

struct DebugLog : ::testing::Test {
    FakePlatform fake;
    PanelState s{fake};
    void SetUp() override {
        fake.port(1);
        s.radioPort = 1;
        fake.comOpen(1, 38400);
        s.debugEnabled = 1;
    }
    Lines log() const { return fake.fileLines("debug.dat"); }
};

TEST_F(DebugLog, HeaderCarriesVersionDateAndTime) {
    fake.date = "03-01-2027";
    fake.time = "07:05:09";
    openDebugLog(s);
    EXPECT_NE(s.debugFile, 0);
    EXPECT_EQ(log(), (Lines{"VORLIN 3.3b  03-01-2027   07:05:09"}));
    EXPECT_EQ(fake.fileText("debug.dat"), "VORLIN 3.3b  03-01-2027   07:05:09\r\n");
}

TEST_F(DebugLog, ANewRunEmptiesTheOldLog) {
    // The old header and record must both be gone: the log is replaced, not extended.
    fake.setFileLines("debug.dat", {"VORLIN 3.3a  01-01-2026   00:00:00", "TX=FA;"});
    openDebugLog(s);
    EXPECT_EQ(log(), (Lines{kHeader}));
}

TEST_F(DebugLog, RecordsEveryCommandSentAndEveryNonEmptyRead) {
    openDebugLog(s);
    sendCommand(s, "FA");
    readReply(s);  // nothing waiting: no record
    fake.radioSends(1, "FA00014074000;");
    readReply(s);
    s.splitState = 2;
    // The record shows what was really sent, so with split on it reads FB, not the FA passed in.
    sendCommand(s, "FA00014080000");
    s.skipNextCommand = 1;
    sendCommand(s, "FA00007100000");  // dropped: no record
    sendCommand(s, "FT0");
    // The character 0x70 is "p", hence the record "*p".
    writeDebugRecord(s, "*", std::string(1, '\x70'));
    writeDebugRecord(s, "***VRX1=", "FA;MD;");
    writeDebugRecord(s, "***VTX1=", "FA00014074000;MD2;");
    EXPECT_EQ(log(), (Lines{kHeader, "TX=FA;", "RX=FA00014074000;", "TX=FB00014080000;", "TX=FT0;", "*p",
                            "***VRX1=FA;MD;", "***VTX1=FA00014074000;MD2;"}));
}

TEST_F(DebugLog, ARecordIsCutAt255CharactersOnOneLine) {
    openDebugLog(s);
    // The limit covers the prefix too: "RX=" takes 3 of the 255 characters, which leaves 252 of
    // the reply.
    fake.radioSends(1, std::string(255, 'x'));
    readReply(s);
    const Lines lines = log();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "RX=" + std::string(252, 'x'));
}

TEST_F(DebugLog, NothingIsWrittenUnlessDebugIsExactlyOne) {
    for (int setting : {0, 2, -1}) {
        SCOPED_TRACE(setting);
        // A separate platform for each setting, so that no file from another round can be counted.
        FakePlatform f;
        PanelState st{f};
        f.port(1);
        st.radioPort = 1;
        f.comOpen(1, 38400);
        st.debugEnabled = setting;
        openDebugLog(st);
        sendCommand(st, "FA");
        f.radioSends(1, "FA00014074000;");
        readReply(st);
        writeDebugRecord(st, "*", "p");
        closeDebugLog(st);
        EXPECT_EQ(f.files.count("debug.dat"), 0u);
        EXPECT_EQ(f.written(1), (Lines{"FA;"}));
    }
}

TEST_F(DebugLog, UncreatableLogDropsRecordsSilently) {
    fake.unwritableFiles.insert("debug.dat");
    openDebugLog(s);
    EXPECT_EQ(s.debugFile, 0);
    sendCommand(s, "FA");
    closeDebugLog(s);
    EXPECT_EQ(fake.files.count("debug.dat"), 0u);
    EXPECT_TRUE(fake.said().empty());
    EXPECT_EQ(fake.written(1), (Lines{"FA;"}));
}

TEST_F(DebugLog, CloseWorksWhetherOrNotTheLogWasOpened) {
    closeDebugLog(s);
    EXPECT_EQ(s.debugFile, 0);
    openDebugLog(s);
    closeDebugLog(s);
    EXPECT_EQ(s.debugFile, 0);
    // debugEnabled is still 1 here; it is the zeroed handle that stops this record.
    writeDebugRecord(s, "TX=", "FA;");
    EXPECT_EQ(log(), (Lines{kHeader}));
}

}  // namespace
}  // namespace vorlin
