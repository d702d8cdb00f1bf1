// The language the programs speak: chosen from the operator's locale as every
// program on the system chooses it, overridden by --language, English when
// the locale's language has no table; the braille shows numbers and units as
// that language writes them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/languages.h"
#include "platform/platform.h"
#include "platform/spoken_words.h"

namespace vorlin {
namespace {

using Environment = std::map<std::string, std::string>;

// The name becomes part of the test's own name, so it must be unique and hold only letters, digits
// or underscores. The environment lists just the variables that are set; language is the code
// expected in the end.
struct LocaleCase {
    const char* name;
    Environment environment;
    const char* language;
};

class LanguageOfLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageOfLocale, IsChosen) {
    const Environment& environment = GetParam().environment;
    // A variable missing from the map reads as an empty string, so the code under test sees no
    // difference between unset and set to nothing. The lookup uses find because the map is const.
    const auto lookUp = [&environment](const char* variable) {
        const auto found = environment.find(variable);
        return found == environment.end() ? std::string() : found->second;
    };
    // Two steps are checked together: the locale gives candidates in order of preference, and the
    // first one with a table wins, English if none has. From "ja:nl_NL:de" Japanese is passed over
    // and Dutch is taken before German.
    EXPECT_EQ(firstLanguageWithTable(localeLanguages(lookUp)), GetParam().language);
}

// The rows fix the order of precedence: LC_ALL, then LC_MESSAGES, then LANG. The LANGUAGE list
// comes before the language of that locale, but counts only when a locale other than C is set. In
// "ja:ko:" neither entry has a table and the empty last one selects nothing, so cs_CZ still
// decides.
const LocaleCase kLocaleCases[] = {
    {"German", {{"LANG", "de_DE.UTF-8"}}, "de"},
    {"SpanishOfMexico", {{"LANG", "es_MX.UTF-8"}}, "es"},
    {"PortugueseOfBrazilTakesPortuguese", {{"LANG", "pt_BR.UTF-8"}}, "pt"},
    {"RussianWithoutTerritory", {{"LANG", "ru"}}, "ru"},
    {"SerbianWithModifierHasNoTable", {{"LANG", "sr_RS.UTF-8@latin"}}, "en"},
    {"JapaneseHasNoTable", {{"LANG", "ja_JP.UTF-8"}}, "en"},
    {"NothingSet", {}, "en"},
    {"CLocale", {{"LANG", "C"}}, "en"},
    {"CUtf8Locale", {{"LANG", "C.UTF-8"}}, "en"},
    {"PosixLocale", {{"LC_ALL", "POSIX"}, {"LANG", "de_DE.UTF-8"}}, "en"},
    {"LcAllBeforeTheOthers", {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "de_DE"}}, "fr"},
    {"LcMessagesBeforeLang", {{"LC_MESSAGES", "it_IT.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "it"},
    {"AnEmptyVariableCountsAsUnset", {{"LC_ALL", ""}, {"LC_MESSAGES", "sv_SE"}, {"LANG", "de_DE"}}, "sv"},
    {"LanguageListFirstWithATable", {{"LANGUAGE", "ja:nl_NL:de"}, {"LANG", "de_DE.UTF-8"}}, "nl"},
    {"LanguageListBeforeTheLocale", {{"LANGUAGE", "pl"}, {"LANG", "de_DE.UTF-8"}}, "pl"},
    {"LanguageListEnglishFirst", {{"LANGUAGE", "en_GB:de"}, {"LANG", "de_DE.UTF-8"}}, "en"},
    {"LanguageListWithoutTablesLeavesTheLocale", {{"LANGUAGE", "ja:ko:"}, {"LANG", "cs_CZ.UTF-8"}}, "cs"},
    {"LanguageListIgnoredInTheCLocale", {{"LANGUAGE", "de"}, {"LANG", "C"}}, "en"},
    {"LanguageListIgnoredWithoutLocale", {{"LANGUAGE", "de"}}, "en"},
};

// Without this name function the cases would be reported by index instead of by name.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageOfLocale, ::testing::ValuesIn(kLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Windows hands over its display languages as names like "de-DE".
TEST(Languages, DisplayLanguageNames) {
    EXPECT_EQ(languageOfLocale("de-DE"), "de");
    // Case is folded here, while the --language option takes lower-case codes only.
    EXPECT_EQ(languageOfLocale("ES-es"), "es");
    EXPECT_EQ(firstLanguageWithTable({languageOfLocale("ja-JP"), languageOfLocale("pt-BR")}), "pt");
}

// ---- The option.

PlatformOptions parse(std::vector<const char*> args) {
    // Options start at the second argument, as in main, so the program's name has to fill the
    // first place.
    std::vector<char*> argv{const_cast<char*>("vorlin")};
    for (const char* a : args) {
        // The cast only satisfies the char** parameter: the strings are literals, and writing to
        // them would be undefined behaviour.
        argv.push_back(const_cast<char*>(a));
    }
    return parsePlatformOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(Languages, TheOptionWinsOverTheLocale) {
    // No locale is set up here, so the result has to hold in whatever environment the tests run.
    PlatformOptions options = parse({"--language", "es"});
    ASSERT_EQ(options.error, "");
    EXPECT_EQ(languageOf(options), "es");
    // The port finder that a first start runs speaks it too.
    const std::vector<std::string> passed = outputOptionsOf(options);
    EXPECT_EQ(passed, (std::vector<std::string>{"--language", "es"}));

    // The joined form with "=" is accepted as well, and a further option after it does not disturb
    // the value.
    options = parse({"--language=en", "--braille"});
    ASSERT_EQ(options.error, "");
    EXPECT_EQ(languageOf(options), "en");
}

TEST(Languages, AnUnknownLanguageIsRefusedByName) {
    // The option wants the exact code of a table: "de_DE" fails although German has one, and "EN"
    // fails on its case alone.
    for (const char* language : {"xx", "de_DE", "", "EN"}) {
        const PlatformOptions options = parse({"--language", language});
        // The quotes are part of the search, so even the empty value must show up in the message,
        // as not "".
        EXPECT_NE(options.error.find(std::string("not \"") + language + "\""), std::string::npos)
            << options.error;
        EXPECT_NE(options.error.find("en de es"), std::string::npos) << options.error;
    }
}

// ---- The words.

class SpokenLanguage : public ::testing::Test {
protected:
    // The chosen language outlives a test, so it is set back here, which also happens when an
    // ASSERT ends the test early.
    ~SpokenLanguage() override { useLanguage("en"); }
};

TEST_F(SpokenLanguage, OnlyALanguageWithATableIsTaken) {
    ASSERT_TRUE(useLanguage("de"));
    EXPECT_EQ(spokenLanguage(), "de");
    // A table that merely echoed the prompt names would not pass.
    EXPECT_NE(wordsOfPrompt("connected"), "connected");
    // A refused language leaves the current one in force; it does not fall back to English.
    EXPECT_FALSE(useLanguage("ja"));
    EXPECT_EQ(spokenLanguage(), "de");
}

TEST_F(SpokenLanguage, BrailleWritesNumbersAndUnitsAsTheLanguageDoes) {
    const std::vector<std::string> frequency{"1", "4", "point", "0", "7", "4", "mhz"};
    const std::vector<std::string> power{"5", "watts"};
    const std::vector<std::string> band{"2", "0", "metres"};
    struct Case {
        const char* language;
        const char* frequency;
        const char* power;
        const char* band;
    };
    // Digits arrive one prompt at a time and are joined into one number, with the unit after a
    // space. The decimal sign follows the language, a comma in German and Russian, and Russian
    // also has its own unit signs.
    for (const Case& c : {Case{"en", "14.074 MHz", "5 W", "20 m"}, Case{"de", "14,074 MHz", "5 W", "20 m"},
                          Case{"ru", "14,074 \u041c\u0413\u0446", "5 \u0412\u0442", "20 \u043c"}}) {
        ASSERT_TRUE(useLanguage(c.language));
        EXPECT_EQ(brailleText(frequency), c.frequency) << c.language;
        EXPECT_EQ(brailleText(power), c.power) << c.language;
        EXPECT_EQ(brailleText(band), c.band) << c.language;
    }
}

// The power's unit takes the form the number asks for where the language's
// one word cannot follow it; the other read-outs keep the table's words.
TEST_F(SpokenLanguage, ThePowerUnitFollowsTheNumber) {
    struct Case {
        const char* language;
        std::vector<std::string> prompts;
        const char* unit;
    };
    // The form depends on the whole number, not its last digit alone: Russian 22 goes with 3, but
    // 12 does not go with 2. Polish 14 differs from 4, and 21 does not take the form of 1. In
    // Czech 2 and 22 differ, and French uses the singular for 0.
    const Case cases[] = {
        {"ru", {"1", "watts"}, "\u0432\u0430\u0442\u0442"},
        {"ru", {"3", "watts"}, "\u0432\u0430\u0442\u0442\u0430"},
        {"ru", {"1", "2", "watts"}, "\u0432\u0430\u0442\u0442"},
        {"ru", {"2", "2", "watts"}, "\u0432\u0430\u0442\u0442\u0430"},
        {"ru", {"1", "0", "0", "watts"}, "\u0432\u0430\u0442\u0442"},
        {"pl", {"1", "watts"}, "wat"},
        {"pl", {"4", "watts"}, "waty"},
        {"pl", {"1", "4", "watts"}, "wat\u00f3w"},
        {"pl", {"2", "1", "watts"}, "wat\u00f3w"},
        {"cs", {"2", "watts"}, "watty"},
        {"cs", {"2", "2", "watts"}, "watt\u016f"},
        {"cs", {"5", "watts"}, "watt\u016f"},
        {"es", {"1", "watts"}, "vatio"},
        {"es", {"1", "0", "watts"}, "vatios"},
        {"pt", {"1", "watts"}, "watt"},
        {"fr", {"0", "watts"}, "watt"},
        {"fr", {"2", "watts"}, "watts"},
        {"de", {"1", "watts"}, "Watt"},
        {"en", {"5", "watts"}, "watts"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(useLanguage(c.language));
        std::string expected;
        // The last prompt is the unit, so the loop stops before it. The number's words come from
        // the table itself, which leaves the unit as the only wording fixed here.
        for (std::size_t i = 0; i + 1 < c.prompts.size(); ++i) {
            expected += std::string(wordsOfPrompt(c.prompts[i])) + " ";
        }
        EXPECT_EQ(spokenText(c.prompts), expected + c.unit) << c.language << " " << expected;
    }
    // Only the power's unit: a band's metres keep the table's word.
    ASSERT_TRUE(useLanguage("ru"));
    EXPECT_EQ(spokenText({"2", "metres"}),
              std::string(wordsOfPrompt("2")) + " " + std::string(wordsOfPrompt("metres")));
}

}  // namespace
}  // namespace vorlin
