#include "platform/spoken_words.h"

#include <cctype>

namespace vorlin {

namespace {

// The table spoken; English until useLanguage chose another. Chosen once at
// start, before any prompt.
const Vocabulary* spoken = &kVocabularies[0];

bool isDigitName(std::string_view name) {
    return name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0])) != 0;
}

// Units a braille display shows in their short form: the SI symbols, which
// Russian writes in Cyrillic.
std::string_view brailleShortForm(const std::string& file) {
    const bool cyrillic = spokenLanguage() == "ru";
    if (file == "mhz.wav") {
        return cyrillic ? "\u041c\u0413\u0446" : "MHz";
    }
    if (file == "khz.wav") {
        return cyrillic ? "\u043a\u0413\u0446" : "kHz";
    }
    if (file == "watts.wav") {
        return cyrillic ? "\u0412\u0442" : "W";
    }
    if (file == "metres.wav") {
        return cyrillic ? "\u043c" : "m";
    }
    return {};
}

// English writes a decimal point; every other language with a table a comma.
char decimalSeparator() {
    return spokenLanguage() == "en" ? '.' : ',';
}

// The power's unit after a number the table's one word cannot follow. The
// table says "watts" in the form for most numbers; these languages take
// another form after one, and the Slavic ones after two to four (Russian and
// Polish also after 22 to 24, 32 to 34 ...), which matters for the low
// powers of the KX2 and KX3. A recording cannot change with the number, so
// only the spoken words do.
struct WattForms {
    const char* language;
    const char* one;  // after exactly one (Russian: 1, 21, 31 ... but not 11)
    const char* few;  // after 2 to 4 as the language counts them; null for none
};
constexpr WattForms kWattForms[] = {
    {"ru", "\u0432\u0430\u0442\u0442", "\u0432\u0430\u0442\u0442\u0430"},  // ватт, ватта
    {"pl", "wat", "waty"},
    {"cs", "watt", "watty"},
    {"es", "vatio", nullptr},
    {"pt", "watt", nullptr},
    {"fr", "watt", nullptr},
};

// The words for "watts" after the power number.
std::string_view wattsAfter(int number, std::string_view tableWords) {
    const std::string_view language = spokenLanguage();
    for (const WattForms& forms : kWattForms) {
        if (language != forms.language) {
            continue;
        }
        const int ones = number % 10;
        const int tens = number % 100;
        const bool one =
            language == "ru" ? ones == 1 && tens != 11 : number == 1 || (language == "fr" && number == 0);
        if (one) {
            return forms.one;
        }
        const bool few = language == "cs" ? number >= 2 && number <= 4
                                          : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
        if (few && forms.few != nullptr) {
            return forms.few;
        }
    }
    return tableWords;
}

void appendWord(std::string& text, std::string_view word) {
    if (word.empty()) {
        return;
    }
    if (!text.empty()) {
        text += ' ';
    }
    text.append(word);
}

}  // namespace

const Vocabulary* vocabularyOf(std::string_view language) {
    for (int i = 0; i < kVocabularyCount; ++i) {
        if (language == kVocabularies[i].language) {
            return &kVocabularies[i];
        }
    }
    return nullptr;
}

bool useLanguage(std::string_view language) {
    const Vocabulary* vocabulary = vocabularyOf(language);
    if (vocabulary == nullptr) {
        return false;
    }
    spoken = vocabulary;
    return true;
}

std::string_view spokenLanguage() {
    return spoken->language;
}

std::string promptNameOfPath(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string vocabularyFileOfName(std::string_view promptName) {
    std::string file;
    for (char c : promptName) {
        file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (file.find('.') == std::string::npos) {
        file += ".wav";
    }
    return file;
}

std::string_view wordsOfPrompt(std::string_view promptName) {
    const std::string file = vocabularyFileOfName(promptName);
    for (int i = 0; i < kVocabularyRowCount; ++i) {
        if (file == spoken->rows[i].file) {
            return spoken->rows[i].words;
        }
    }
    return {};
}

bool isPausePrompt(std::string_view promptName) {
    return vocabularyFileOfName(promptName) == "delay.wav";
}

std::string spokenText(const std::vector<std::string>& promptNames) {
    std::string text;
    // The number the digits spoken just before a prompt make; -1 for none.
    int number = -1;
    for (const std::string& name : promptNames) {
        std::string_view words = wordsOfPrompt(name);
        if (number >= 0 && vocabularyFileOfName(name) == "watts.wav") {
            words = wattsAfter(number, words);
        }
        appendWord(text, words);
        if (isDigitName(name)) {
            number = (number < 0 ? 0 : number * 10 % 100000) + (name[0] - '0');
        } else {
            number = -1;
        }
    }
    return text;
}

std::string brailleText(const std::vector<std::string>& promptNames) {
    std::string text;
    // Digits (and a "point" between digits) are joined into one number.
    bool inNumber = false;
    for (std::size_t i = 0; i < promptNames.size(); ++i) {
        const std::string& name = promptNames[i];
        const bool digitFollows = i + 1 < promptNames.size() && isDigitName(promptNames[i + 1]);
        if (isDigitName(name)) {
            if (!inNumber) {
                appendWord(text, name);
            } else {
                text += name;
            }
            inNumber = true;
            continue;
        }
        const std::string file = vocabularyFileOfName(name);
        if (file == "point.wav" && digitFollows) {
            if (!inNumber) {
                appendWord(text, "0");
            }
            text += decimalSeparator();
            inNumber = true;
            continue;
        }
        inNumber = false;
        const std::string_view shortForm = brailleShortForm(file);
        appendWord(text, shortForm.empty() ? wordsOfPrompt(name) : shortForm);
    }
    return text;
}

}  // namespace vorlin
