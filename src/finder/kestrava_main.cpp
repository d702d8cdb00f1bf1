#include <cstdio>

#include "platform/platform.h"

int main(int argc, char** argv) {
    const vorlin::PlatformOptions options = vorlin::parsePlatformOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "kestrava: %s\n", options.error.c_str());
        return 2;
    }
    auto platform = vorlin::createPlatform(options);
    return platform ? 0 : 1;
}
