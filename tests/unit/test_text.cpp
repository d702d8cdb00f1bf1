/*
 * Pins down the behaviour of a bounded text type and of the number conversions used with it.
 * Positions count from 1, which leaves 0 free to mean "not found", and asking outside the text
 * gives an empty string or a NUL character instead of an error. Reading a number and padding one
 * are checked apart from the text type.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace vorlin {
namespace {

TEST(TextType, EveryAssignmentCutsAt255Characters) {
    const std::string longer(300, 'x');
    Text constructed(longer);
    EXPECT_EQ(constructed.length(), 255);

    Text assigned;
    assigned = longer;
    EXPECT_EQ(assigned.length(), 255);

    Text appended(std::string(250, 'a'));
    // An append keeps what still fits: 250 characters leave room for 5 of these 9, so the text
    // ends in "bcdef".
    appended += "bcdefghij";
    EXPECT_EQ(appended.length(), 255);
    EXPECT_EQ(appended.right(5), "bcdef");
    // A full text drops the character, and position 255 keeps its 'f'.
    appended += 'z';
    EXPECT_EQ(appended.length(), 255);
    EXPECT_EQ(appended.at(255), 'f');
}

TEST(TextType, PositionsCountFromOneAndStretchesAreCutAtTheEnd) {
    // Fourteen characters: "FA" at 1 and 2, eleven digits at 3 to 13, ";" at 14. So mid(12, 10)
    // has only positions 12 to 14 to give.
    const Text t = "FA00014074000;";
    struct Row {
        const char* name;
        std::string got;
        const char* expected;
    } rows[] = {
        {"mid inside", t.mid(3, 11), "00014074000"},
        {"mid running past the end", t.mid(12, 10), "00;"},
        {"mid starting past the end", t.mid(15, 2), ""},
        {"mid starting at the last character", t.mid(14, 1), ";"},
        {"mid with length 0", t.mid(3, 0), ""},
        {"mid from position 0", t.mid(0, 2), ""},
        {"mid to the end", t.mid(12), "00;"},
        {"mid to the end past it", t.mid(20), ""},
        {"left", t.left(2), "FA"},
        {"left longer than the text", t.left(40), "FA00014074000;"},
        {"right", t.right(3), "00;"},
        {"right longer than the text", t.right(40), "FA00014074000;"},
        {"right of 0", t.right(0), ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.got, r.expected);
    }
    EXPECT_EQ(t.at(1), 'F');
    EXPECT_EQ(t.at(14), ';');
    EXPECT_EQ(t.at(0), '\0');
    EXPECT_EQ(t.at(15), '\0');
}

TEST(TextType, FindGivesTheOneBasedPositionOrZero) {
    const Text reply = "FA00014074000;MD2;";
    EXPECT_EQ(reply.find("FA"), 1);
    EXPECT_EQ(reply.find("MD"), 15);
    EXPECT_EQ(reply.find("FB"), 0);
    // The search includes its starting position and passes the ";" at 14; the result still counts
    // from the start of the text.
    EXPECT_EQ(reply.find(";", 15), 18);
    EXPECT_EQ(reply.find("FA", 2), 0);
    EXPECT_EQ(reply.find("FA", 40), 0);
    EXPECT_TRUE(reply.contains("MD2"));
    EXPECT_TRUE(reply.startsWith("FA"));
    EXPECT_FALSE(Text().contains("FA"));
}

TEST(NumberRule, ReadsLikeTheConfigurationAndTheRepliesNeed) {
    // Reading skips leading blanks and tabs, takes a minus but no plus, and stops at the first
    // character that is no digit. A fraction is therefore dropped, not rounded, and values beyond
    // 32 bits stop at the nearest limit.
    struct Row {
        const char* text;
        int value;
    } rows[] = {
        {"38400", 38400},
        {"  12", 12},
        {"\t 7", 7},
        {"-0100", -100},
        {"14.074", 14},
        {"-7.9", -7},
        {"   .475000", 0},
        {"12abc", 12},
        {"abc12", 0},
        {"", 0},
        {"-", 0},
        {";", 0},
        {"+5", 0},
        {"1 2", 1},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(numberOf(r.text), r.value);
    }
    EXPECT_DOUBLE_EQ(realNumberOf("   14.074000"), 14.074);
    EXPECT_DOUBLE_EQ(realNumberOf("     .475000"), 0.475);
    EXPECT_DOUBLE_EQ(realNumberOf("000"), 0.0);
}

TEST(NumberRule, ZeroPaddedFillsOnTheLeftAndNeverCuts) {
    EXPECT_EQ(zeroPadded(14074000, 11), "00014074000");
    EXPECT_EQ(zeroPadded(5, 2), "05");
    EXPECT_EQ(zeroPadded(123, 2), "123");
    EXPECT_EQ(zeroPadded(0, 3), "000");
    // The width counts digits only: four digits, with the sign in front of them.
    EXPECT_EQ(zeroPadded(-100, 4), "-0100");
}

}  // namespace
}  // namespace vorlin
