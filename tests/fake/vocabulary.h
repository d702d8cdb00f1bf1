#pragma once
// The prompt vocabulary as the tests see it: the recordings listed in
// prompts/vocabulary.tsv. FakePlatform::playWave checks every prompt it plays
// against it, so a test fails when the program speaks a name that has no
// recording (a typo is otherwise silent: a missing recording plays nothing).
#include <set>
#include <string>
#include <string_view>

namespace vorlin::testing {

// The file a prompt name plays: lower case, ".wav" added when the name has no
// extension ("Keyer" -> "keyer.wav", "on.wav" -> "on.wav").
std::string vocabularyFileOf(std::string_view promptName);

// The files the table lists (read once).
const std::set<std::string>& vocabularyFiles();

// True when the table has the name's recording, or the name is one character
// that is neither a letter nor a digit: a ";" or "-" of a radio reply spoken
// digit by digit names no recording by design and plays nothing.
bool inVocabulary(std::string_view promptName);

// Adds a non-fatal test failure naming the prompt when it is not in the
// vocabulary, unless an AllowUnknownPrompts is alive.
void checkVocabulary(std::string_view promptName);

// For tests that play made-up names on purpose.
class AllowUnknownPrompts {
public:
    AllowUnknownPrompts();
    ~AllowUnknownPrompts();
    AllowUnknownPrompts(const AllowUnknownPrompts&) = delete;
    AllowUnknownPrompts& operator=(const AllowUnknownPrompts&) = delete;
};

}  // namespace vorlin::testing
