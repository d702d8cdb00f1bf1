/*
 * Turns the command line into one run of the port search and an exit code. Bad options, help and
 * version all return before the platform is created, so they need no display. Only after them is
 * the language set and the platform made and handed to runFinder, whose result becomes the exit
 * code.
 */
#include <cstdio>

#include "core/version.h"
#include "finder/port_finder.h"
#include "platform/languages.h"
#include "platform/platform.h"
#include "platform/spoken_words.h"

namespace {

constexpr const char* kUsage =
    "Usage: kestrava [OPTION]...\n"
    "Finds the serial port and speed at which an Elecraft K3, KX2 or KX3 answers,\n"
    "says them, and writes them into lines 1 and 2 of the panel's configuration\n"
    "file in the folder it runs in. Type q to stop the search.\n"
    "\n"
    "Options:\n";

}  // namespace

int main(int argc, char** argv) {
    const vorlin::PlatformOptions options = vorlin::parsePlatformOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "kestrava: %s\n", options.error.c_str());
        return vorlin::kExitBadOption;
    }
    // These refusals come before help and version, so --first-start beside a help request still
    // returns kExitBadOption.
    if (options.firstStart) {
        std::fprintf(stderr, "kestrava: --first-start is an option of vorlin, which runs kestrava itself\n");
        return vorlin::kExitBadOption;
    }
    if (!options.catLinkPath.empty()) {
        std::fprintf(stderr,
                     "kestrava: --cat-link is an option of vorlin, which has the pass-through port\n");
        return vorlin::kExitBadOption;
    }
    if (options.showHelp) {
        std::printf("%s%s", kUsage, vorlin::platformOptionsHelp().c_str());
        return 0;
    }
    if (options.showVersion) {
        std::printf("kestrava %s\n", VORLIN_VERSION);
        return 0;
    }
    // Chosen before the platform is made: it finds the recordings and asks
    // the speech service for this language.
    vorlin::useLanguage(vorlin::languageOf(options));
    auto platform = vorlin::createPlatform(options);
    // Without a platform there is nothing to search or speak with, so the run ends before
    // runFinder would dereference it.
    if (!platform) {
        return vorlin::kExitNoDisplay;
    }
    return vorlin::runFinder(*platform);
}
