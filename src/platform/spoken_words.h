#pragma once
// The words each prompt says, from the vocabulary tables (prompts/vocabulary.tsv
// in English, prompts/vocabulary.LANG.tsv in the other languages, built into
// the programs), for speaking and showing prompts through the operator's own
// speech and braille instead of the recordings. The programs speak one
// language, chosen at start (useLanguage).
#include <string>
#include <string_view>
#include <vector>

namespace vorlin {

struct VocabularyRow {
    const char* file;   // "usb.wav": lower case, with ".wav"
    const char* words;  // "USB"; empty for the pause "delay.wav"
};
// Generated from the tables at build time. Every language has the rows of
// the English table, in its order (the build checks it).
struct Vocabulary {
    const char* language;  // "en", "de": the ISO 639-1 code
    const VocabularyRow* rows;
};
extern const Vocabulary kVocabularies[];  // English first
extern const int kVocabularyCount;
// The English table, and the number of rows of every table.
extern const VocabularyRow* const kVocabularyRows;
extern const int kVocabularyRowCount;

// The table of a language ("de"); null when there is none.
const Vocabulary* vocabularyOf(std::string_view language);
// The programs speak language from now on; false (and nothing changes) when
// it has no table.
bool useLanguage(std::string_view language);
// The language spoken: "en" until useLanguage chose another.
std::string_view spokenLanguage();

// The prompt name as the program asked for it, without the folder
// ("wave\\Keyer" -> "Keyer").
std::string promptNameOfPath(std::string_view path);

// The recording a prompt name plays, as the table names it: lower case,
// ".wav" added when the name has no extension ("Keyer" -> "keyer.wav").
std::string vocabularyFileOfName(std::string_view promptName);

// The words a prompt says in the spoken language; empty for a name without a recording (a ";" of a
// radio reply spoken digit by digit) and for the pause.
std::string_view wordsOfPrompt(std::string_view promptName);

// The prompt "delay": the program's wait for the radio.
bool isPausePrompt(std::string_view promptName);

// One phrase as the words spoken, one blank between prompts:
// {"1","4","point","0","7","4","mhz"} -> "one four point zero seven four megahertz".
std::string spokenText(const std::vector<std::string>& promptNames);

// The same phrase for a braille display, where every cell counts: numbers
// spoken digit by digit are written as numbers ("14.074"; "14,074" in the
// languages that write a decimal comma), units short ("MHz", "kHz", "W",
// "m"; Russian "МГц", "кГц", "Вт", "м"), everything else as its words:
// {"1","4","point","0","7","4","mhz","usb.wav","connected"} -> "14.074 MHz USB connected".
std::string brailleText(const std::vector<std::string>& promptNames);

}  // namespace vorlin
