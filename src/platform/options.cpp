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
        } else {
            options.error = "unknown argument: " + arg + " (usage: [--speech-log FILE])";
            break;
        }
    }
    return options;
}

}  // namespace vorlin
