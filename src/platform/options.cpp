/*
 * Reads the options shared by the programs into a PlatformOptions and can turn the output-related
 * ones back into arguments for the other program. Parsing does not print or exit: it stops at the
 * first bad argument and leaves a message in error for the caller to show. The rest is the help
 * text, the portable default bodies of two Platform methods, and the copying of the sample
 * configuration on a first start.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/spoken_words.h"

namespace vorlin {

namespace {

// Accepts an optional sign and one to three digits, at most 100 in size. "-45" skips the sign,
// builds 4 and then 45, and stores -45; "+", "1000" and "101" are refused. rate is written only on
// success, so a refused text leaves it as it was.
bool parseSpeechRate(const std::string& text, int& rate) {
    std::size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    // The limit of three digits also keeps value at 999 or less, so the sum below cannot overflow.
    if (i >= text.size() || text.size() - i > 3) {
        return false;
    }
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    if (value > 100) {
        return false;
    }
    rate = text[0] == '-' ? -value : value;
    return true;
}

// "en de es": the languages with a vocabulary table.
std::string languageList() {
    std::string list;
    for (int i = 0; i < kVocabularyCount; ++i) {
        list += i > 0 ? " " : "";
        list += kVocabularies[i].language;
    }
    return list;
}

}  // namespace

// Each option that takes a value has two spellings, "--name value" and "--name=value". The first
// uses up the next argument through ++i, whatever it looks like, and so needs one to be there:
// "--speech" at the very end matches no branch and is reported as unknown. When an option is
// repeated, the last value wins.
PlatformOptions parsePlatformOptions(int argc, char** argv) {
    PlatformOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--speech-log" && i + 1 < argc) {
            options.speechLogPath = argv[++i];
        } else if (arg.rfind("--speech-log=", 0) == 0) {
            // The number given to substr is the length of the prefix with its equals sign, 13 for
            // "--speech-log="; it must change along with the option's name.
            options.speechLogPath = arg.substr(13);
        } else if (arg == "--audio-device" && i + 1 < argc) {
            options.audioDevice = argv[++i];
        } else if (arg.rfind("--audio-device=", 0) == 0) {
            options.audioDevice = arg.substr(15);
        } else if (arg == "--list-audio-devices") {
            options.listAudioDevices = true;
        } else if ((arg == "--speech" && i + 1 < argc) || arg.rfind("--speech=", 0) == 0) {
            // "--speech-rate=50" does not land here, because the prefix tested includes the equals
            // sign.
            options.speech = arg == "--speech" ? argv[++i] : arg.substr(9);
            if (options.speech != "recordings" && options.speech != "speech-dispatcher" &&
                options.speech != "nvda" && options.speech != "sapi") {
                options.error = "--speech takes recordings, speech-dispatcher, nvda or sapi, not \"" +
                                options.speech + "\"";
                break;
            }
        } else if ((arg == "--speech-rate" && i + 1 < argc) || arg.rfind("--speech-rate=", 0) == 0) {
            const std::string value = arg == "--speech-rate" ? argv[++i] : arg.substr(14);
            // Passing options.speechRate directly is fine, as a refused value leaves the default
            // in place.
            if (!parseSpeechRate(value, options.speechRate)) {
                options.error = "--speech-rate takes a whole number from -100 to 100, not \"" + value + "\"";
                break;
            }
        } else if ((arg == "--language" && i + 1 < argc) || arg.rfind("--language=", 0) == 0) {
            options.language = arg == "--language" ? argv[++i] : arg.substr(11);
            if (vocabularyOf(options.language) == nullptr) {
                options.error =
                    "--language takes one of " + languageList() + ", not \"" + options.language + "\"";
                break;
            }
        } else if (arg == "--braille") {
            options.braille = true;
        } else if ((arg == "--cat-link" && i + 1 < argc) || arg.rfind("--cat-link=", 0) == 0) {
            options.catLinkPath = arg == "--cat-link" ? argv[++i] : arg.substr(11);
#ifdef _WIN32
            options.error =
                "--cat-link is for Linux; on Windows name the pass-through port on line 7 of vor-lin.cfg";
            break;
#else
            // The form with the equals sign can carry an empty path, which would otherwise look
            // the same as no option at all.
            if (options.catLinkPath.empty()) {
                options.error = "--cat-link wants the path of the link to make";
                break;
            }
#endif
        } else if (arg == "--first-start") {
            options.firstStart = true;
        } else if (arg == "--help" || arg == "-h") {
            options.showHelp = true;
        } else if (arg == "--version") {
            options.showVersion = true;
        } else {
            options.error = "unknown argument: " + arg + " (--help lists the options)";
            break;
        }
    }
    return options;
}

// Writes out just what differs from the defaults, each name and value as separate elements in the
// form parsePlatformOptions reads. The language is passed on only when it was given as an option;
// without it the other program makes its own choice.
std::vector<std::string> outputOptionsOf(const PlatformOptions& options) {
    std::vector<std::string> args;
    if (!options.audioDevice.empty()) {
        args.insert(args.end(), {"--audio-device", options.audioDevice});
    }
    // This literal must match the default of PlatformOptions::speech, and so must the zero tested
    // for the rate below.
    if (options.speech != "recordings") {
        args.insert(args.end(), {"--speech", options.speech});
    }
    if (options.speechRate != 0) {
        args.insert(args.end(), {"--speech-rate", std::to_string(options.speechRate)});
    }
    if (options.braille) {
        args.emplace_back("--braille");
    }
    if (!options.language.empty()) {
        args.insert(args.end(), {"--language", options.language});
    }
    return args;
}

std::string platformOptionsHelp() {
    return "  --language LANG         speak this language, not the system's; one of\n"
           "                          " +
           languageList() +
           "\n"
           "  --speech-log FILE       write every prompt played to FILE, one a line, with the\n"
           "                          milliseconds since start\n"
           "  --audio-device NAME     play the prompts on this audio device\n"
           "  --list-audio-devices    print the names --audio-device takes and end\n"
           "  --speech NAME           recordings (the default), speech-dispatcher (Linux), nvda\n"
           "                          or sapi (Windows)\n"
           "  --speech-rate N         speech rate from -100 to 100\n"
           "  --braille               show every phrase on the braille display too\n"
           "  --help                  print the options and end\n"
           "  --version               print the version and end\n";
}

void Platform::reportProblem(std::string_view line) {
    // A string_view need not end in a zero byte, so the precision tells fprintf where to stop.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}

std::string Platform::fullPathOf(const std::string& name) {
    std::error_code error;
    // The overload with an error code does not throw on a file-system error; the name is then
    // returned unchanged.
    const std::filesystem::path path = std::filesystem::absolute(name, error);
    return error ? name : path.string();
}

bool putSampleConfiguration(const std::filesystem::path& sample) {
    namespace fs = std::filesystem;
    constexpr const char* kConfigurationFile = "vor-lin.cfg";
    std::error_code error;
    // A failed check also gives false here and goes on to the copy. That cannot overwrite a
    // configuration, because copy_file without options reports an error when the target exists.
    if (fs::exists(kConfigurationFile, error)) {
        return false;
    }
    if (sample.empty()) {
        std::fprintf(stderr,
                     "vorlin: cannot find the program's own folder, and with it the sample configuration\n");
        return false;
    }
    fs::copy_file(sample, kConfigurationFile, error);
    if (error) {
        std::fprintf(stderr, "vorlin: cannot put the sample configuration %s into the working folder: %s\n",
                     sample.string().c_str(), error.message().c_str());
        return false;
    }
    return true;
}

}  // namespace vorlin
