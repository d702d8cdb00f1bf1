#pragma once
// The language the programs speak: the --language option, else the one the
// operator's system asks for (the locale on Linux, the display language on
// Windows), else English. A language counts when it has a vocabulary table.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlin {

struct PlatformOptions;

// The language of a locale or language name, lower case: "de_DE.UTF-8" ->
// "de", "pt-BR" -> "pt", "sr@latin" -> "sr"; "C" and "POSIX" (and
// "C.UTF-8") -> "en"; empty for an empty name.
std::string languageOfLocale(std::string_view locale);

// The languages a Linux user asks for, in order, as gettext reads them: the
// locale of messages is LC_ALL, else LC_MESSAGES, else LANG (the first set
// and not empty); when it is "C" or "POSIX" (or none is set) that is English
// and nothing else counts; otherwise the colon list of LANGUAGE comes first
// and the locale's own language after it. environment returns a variable's
// value, empty when unset.
std::vector<std::string> localeLanguages(const std::function<std::string(const char*)>& environment);

// The first of the languages that has a vocabulary table; "en" when none has.
std::string firstLanguageWithTable(const std::vector<std::string>& languages);

// The languages the running system asks for: the process's environment on
// Linux, the user's preferred display languages on Windows.
std::vector<std::string> systemLanguages();

// The language a program started with options speaks: --language when given,
// else the system's.
std::string languageOf(const PlatformOptions& options);

}  // namespace vorlin
