#include <string>

#include "platform/platform.h"

namespace vorlin {

PlatformOptions parsePlatformOptions(int argc, char** argv) {
    PlatformOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--speech-log" && i + 1 < argc) {
            options.speechLogPath = argv[++i];
        } else if (arg.rfind("--speech-log=", 0) == 0) {
            options.speechLogPath = arg.substr(13);
        } else if ((arg == "--cat-link" && i + 1 < argc) || arg.rfind("--cat-link=", 0) == 0) {
            options.catLinkPath = arg == "--cat-link" ? argv[++i] : arg.substr(11);
#ifdef _WIN32
            options.error =
                "--cat-link is for Linux; on Windows name the pass-through port on line 7 of vor-lin.cfg";
            break;
#else
            if (options.catLinkPath.empty()) {
                options.error = "--cat-link wants the path of the link to make";
                break;
            }
#endif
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

std::string platformOptionsHelp() {
    return "  --speech-log FILE       write every prompt played to FILE, one a line, with the\n"
           "                          milliseconds since start\n"
           "  --help                  this text\n"
           "  --version               print the version and end\n";
}

}  // namespace vorlin
