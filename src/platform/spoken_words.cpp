#include "platform/spoken_words.h"

#include <cctype>

namespace vorlin {

namespace {

bool isDigitName(std::string_view name) {
    return name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0])) != 0;
}

// Units a braille display shows in their short form.
std::string_view brailleShortForm(const std::string& file) {
    if (file == "mhz.wav") {
        return "MHz";
    }
    if (file == "khz.wav") {
        return "kHz";
    }
    if (file == "watts.wav") {
        return "W";
    }
    if (file == "metres.wav") {
        return "m";
    }
    return {};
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
        if (file == kVocabularyRows[i].file) {
            return kVocabularyRows[i].words;
        }
    }
    return {};
}

bool isPausePrompt(std::string_view promptName) {
    return vocabularyFileOfName(promptName) == "delay.wav";
}

std::string spokenText(const std::vector<std::string>& promptNames) {
    std::string text;
    for (const std::string& name : promptNames) {
        appendWord(text, wordsOfPrompt(name));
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
            text += '.';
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
