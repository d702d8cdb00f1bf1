/*
 * Loads the table of recordings once and turns a prompt name without one into a test failure. The
 * set lives for the whole run, lookups go through inVocabulary, and checkVocabulary stays quiet
 * while the shared counter is above zero.
 */
#include "fake/vocabulary.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include "platform/spoken_words.h"

#ifndef VORLIN_VOCABULARY_FILE
#error "VORLIN_VOCABULARY_FILE must name prompts/vocabulary.tsv"
#endif

namespace vorlin::testing {

namespace {

// A counter rather than a flag, so that with nested AllowUnknownPrompts objects the check returns
// only when the last one is destroyed.
int allowUnknown = 0;

std::set<std::string> readTable() {
    std::set<std::string> files;
    std::ifstream table(VORLIN_VOCABULARY_FILE);
    std::string line;
    while (std::getline(table, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Keeps the first column. Without a tab, find gives npos and substr takes the whole line.
        files.insert(line.substr(0, line.find('\t')));
    }
    return files;
}

}  // namespace

std::string vocabularyFileOf(std::string_view promptName) {
    return vocabularyFileOfName(promptName);
}

const std::set<std::string>& vocabularyFiles() {
    static const std::set<std::string> files = readTable();
    return files;
}

bool inVocabulary(std::string_view promptName) {
    if (promptName.size() == 1 && !std::isalnum(static_cast<unsigned char>(promptName[0]))) {
        return true;
    }
    return vocabularyFiles().count(vocabularyFileOf(promptName)) > 0;
}

void checkVocabulary(std::string_view promptName) {
    if (allowUnknown > 0 || inVocabulary(promptName)) {
        return;
    }
    // A table that cannot be opened gives an empty set, which would otherwise be reported as a
    // missing recording.
    if (vocabularyFiles().empty()) {
        ADD_FAILURE() << "the prompt vocabulary " << VORLIN_VOCABULARY_FILE << " could not be read";
        return;
    }
    ADD_FAILURE() << "prompt \"" << promptName << "\" has no recording: " << vocabularyFileOf(promptName)
                  << " is not in prompts/vocabulary.tsv";
}

AllowUnknownPrompts::AllowUnknownPrompts() {
    ++allowUnknown;
}
AllowUnknownPrompts::~AllowUnknownPrompts() {
    --allowUnknown;
}

}  // namespace vorlin::testing
