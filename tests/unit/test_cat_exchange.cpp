/*
 * These tests send CAT commands and read replies through a fake serial port, then check both the
 * bytes written and the text left in the panel state. sendCommand keeps its text in commandText
 * and edits it there, so what one call leaves is what a call without new text starts from. The
 * fixture opens port 1 before each test, because the sends and reads go through it.
 */
#include <gtest/gtest.h>

#include "fake/fake_platform.h"
#include "link/cat.h"

namespace vorlin {
namespace {

using testing::FakePlatform;

struct CatExchange : ::testing::Test {
    FakePlatform fake;
    PanelState s{fake};
    void SetUp() override {
        fake.port(1);
        s.radioPort = 1;
        fake.comOpen(1, 38400);
    }
};

// Split values 1 and 2 both count as on. Only a leading FA is changed, so XFA goes out as it is.
TEST_F(CatExchange, FrequencyCommandsGoToVfoBWhileSplitIsOn) {
    struct Row {
        const char* name;
        int split;
        const char* stored;
        const char* sent;
    } rows[] = {
        {"setting, split on", 2, "FA00014074000", "FB00014074000;"},
        {"query, split on", 1, "FA", "FB;"},
        {"FT0 untouched", 2, "FT0", "FT0;"},
        {"split off", 0, "FA00014074000", "FA00014074000;"},
        {"only the first two characters", 2, "XFA", "XFA;"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        s.splitState = r.split;
        sendCommand(s, r.stored);
        EXPECT_EQ(fake.written(1).back(), r.sent);
        EXPECT_EQ(s.commandText, r.sent);
    }
}

// The semicolon is added to commandText itself: the second call starts from "ML;" and writes
// "ML;;".
TEST_F(CatExchange, ResendingWithoutStoringAddsASecondSemicolon) {
    s.commandText = "ML";
    sendCommand(s);
    sendCommand(s);
    EXPECT_EQ(fake.written(1), (std::vector<std::string>{"ML;", "ML;;"}));
}

TEST_F(CatExchange, OneShotSkipDropsOnlyTheNextCommand) {
    s.skipNextCommand = 1;
    sendCommand(s, "FA00007100000");
    EXPECT_EQ(s.commandText, "FA00007100000");
    EXPECT_EQ(s.skipNextCommand, 0);
    sendCommand(s, "FA00007200000");
    EXPECT_EQ(fake.written(1), (std::vector<std::string>{"FA00007200000;"}));
}

TEST_F(CatExchange, ReadReplyTakesAtMost255BytesAndLeavesTheRest) {
    readReply(s);
    EXPECT_TRUE(s.replyText.empty());
    fake.radioSends(1, std::string(300, 'x'));
    readReply(s);
    // 300 waiting bytes come out as 255 and then 45.
    EXPECT_EQ(s.replyText.length(), 255);
    readReply(s);
    EXPECT_EQ(s.replyText.length(), 45);
    fake.radioSends(1, "BG05;");
    readReply(s);
    EXPECT_EQ(s.replyText, "BG05;");
}

}  // namespace
}  // namespace vorlin
