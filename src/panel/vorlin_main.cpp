/*
 * Turns the command line into one run of the panel. A bad option, the help text or the version
 * ends the program before a platform is made. Otherwise the first-start set-up comes first if
 * asked for, then the language, then the platform, and the result of runPanel becomes the exit
 * status.
 */
#include <cstdio>

#include "core/version.h"
#include "panel/program.h"
#include "platform/languages.h"
#include "platform/platform.h"
#include "platform/spoken_words.h"

namespace {

constexpr const char* kUsage =
    "Usage: vorlin [OPTION]...\n"
    "The talking front panel for Elecraft K3, KX2 and KX3 radios. It reads vor-lin.cfg\n"
    "and the recordings in wave/ from the folder it runs in (recordings missing there\n"
    "are taken from the installed voice).\n"
    "\n"
    "Options:\n"
    "  --cat-link PATH         (Linux) make PATH a serial port for another CAT program\n"
    "                          to work the radio through the panel, in place of the\n"
    "                          port on line 7 of vor-lin.cfg; removed when the panel ends\n"
    "  --first-start           when the folder holds no vor-lin.cfg, put the sample\n"
    "                          there and run kestrava to find the radio first (the\n"
    "                          desktop menu's entry starts the panel so)\n";

}  // namespace

int main(int argc, char** argv) {
    const vorlin::PlatformOptions options = vorlin::parsePlatformOptions(argc, argv);
    // Tested ahead of help and version: "--help --bogus" sets both showHelp and error, and must
    // end with the bad-option status, not 0.
    if (!options.error.empty()) {
        std::fprintf(stderr, "vorlin: %s\n", options.error.c_str());
        return vorlin::kExitBadOption;
    }
    if (options.showHelp) {
        std::printf("%s%s", kUsage, vorlin::platformOptionsHelp().c_str());
        return 0;
    }
    if (options.showVersion) {
        std::printf("vorlin %s\n", VORLIN_VERSION);
        return 0;
    }
    if (options.firstStart) {
        vorlin::setUpFirstStart(options);
    }
    // Chosen before the platform is made: it finds the recordings and asks
    // the speech service for this language.
    vorlin::useLanguage(vorlin::languageOf(options));
    auto platform = vorlin::createPlatform(options);
    // A null platform ends with the same status as a window that could not be opened; runPanel
    // needs a platform it can refer to.
    if (!platform) {
        return vorlin::kExitNoDisplay;
    }
    return vorlin::runPanel(*platform);
}
