/*
 * Works out which language the program speaks. The system's wishes are gathered as an ordered list
 * of lower-case language names, from the locale variables or from the Windows display languages,
 * and the first one with a vocabulary table wins. A language given as an option bypasses that
 * search.
 */
#include "platform/languages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/spoken_words.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vorlin {

std::string languageOfLocale(std::string_view locale) {
    // Without a separator end is npos, and substr then takes the whole text.
    const std::size_t end = locale.find_first_of("_-.@");
    const std::string_view name = locale.substr(0, end);
    if (name == "C" || name == "POSIX") {
        return "en";
    }
    std::string language;
    for (char c : name) {
        // tolower is undefined for negative values, which a plain char can hold, hence the cast to
        // unsigned char first.
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return language;
}

std::vector<std::string> localeLanguages(const std::function<std::string(const char*)>& environment) {
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment(variable);
        if (!locale.empty()) {
            break;
        }
    }
    const std::string_view name = std::string_view(locale).substr(0, locale.find_first_of("_-.@"));
    // Tested on the raw name because languageOfLocale gives "en" for "C" as well as for "en_US",
    // and only the first may switch LANGUAGE off.
    if (name.empty() || name == "C" || name == "POSIX") {
        // No locale, or the C locale: the programs' own language, whatever
        // LANGUAGE says (as with every program that uses gettext).
        return {"en"};
    }
    std::vector<std::string> languages;
    const std::string list = environment("LANGUAGE");
    std::size_t from = 0;
    // For "de:en" the passes take 0 to 2 and 3 to 5, then from is 6 and the loop ends. An empty
    // list gets one pass, whose empty name is dropped.
    while (from <= list.size()) {
        const std::size_t colon = std::min(list.find(':', from), list.size());
        const std::string language = languageOfLocale(std::string_view(list).substr(from, colon - from));
        if (!language.empty()) {
            languages.push_back(language);
        }
        from = colon + 1;
    }
    languages.push_back(languageOfLocale(locale));
    return languages;
}

std::string firstLanguageWithTable(const std::vector<std::string>& languages) {
    for (const std::string& language : languages) {
        if (vocabularyOf(language) != nullptr) {
            return language;
        }
    }
    return "en";
}

std::vector<std::string> systemLanguages() {
#ifdef _WIN32
    // The user's display languages, most preferred first: "de-DE\0en-US\0\0".
    ULONG count = 0;
    ULONG size = 0;
    std::vector<std::string> languages;
    // The first call has no buffer and only asks for the size, in wide characters, that the second
    // call needs.
    if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) && size > 0) {
        std::wstring names(size, L'\0');
        if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) {
            for (std::size_t from = 0; from < names.size() && names[from] != L'\0';) {
                const std::size_t end = names.find(L'\0', from);
                std::string name;
                for (std::size_t i = from; i < end; ++i) {
                    name += names[i] < 128 ? static_cast<char>(names[i]) : '?';
                }
                languages.push_back(languageOfLocale(name));
                from = end + 1;
            }
        }
    }
    // Reached when the preferred list could not be read or was empty; the single default display
    // language then stands in.
    if (languages.empty()) {
        wchar_t name[LOCALE_NAME_MAX_LENGTH];
        const LANGID id = GetUserDefaultUILanguage();
        if (LCIDToLocaleName(MAKELCID(id, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0) {
            std::string text;
            for (const wchar_t* c = name; *c != L'\0'; ++c) {
                text += *c < 128 ? static_cast<char>(*c) : '?';
            }
            languages.push_back(languageOfLocale(text));
        }
    }
    return languages;
#else
    return localeLanguages([](const char* variable) {
        const char* value = std::getenv(variable);
        return std::string(value == nullptr ? "" : value);
    });
#endif
}

std::string languageOf(const PlatformOptions& options) {
    // The option is used without another table lookup, since parsePlatformOptions has already
    // refused a language that has none.
    return options.language.empty() ? firstLanguageWithTable(systemLanguages()) : options.language;
}

}  // namespace vorlin
