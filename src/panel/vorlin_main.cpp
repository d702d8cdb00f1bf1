#include <cstdio>

#include "panel/program.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    const vorlin::PlatformOptions options = vorlin::parsePlatformOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "vorlin: %s\n", options.error.c_str());
        return 2;
    }
    auto platform = vorlin::createPlatform(options);
    if (!platform) {
        return 1;
    }
    return vorlin::runPanel(*platform);
}
