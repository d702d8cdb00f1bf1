// vor-lin.cfg and savmem.dat as the panel reads them at start-up, from real
// files through the platform layer's text files: the input is the
// configuration, the line "@@savmem.dat@@", then the memory file (without
// that line, no memory file). The first byte chooses the radio's model. The
// radio answers on whatever port the configuration names; at the end the
// panel saves, and the saved file must load again to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fuzz_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlin::fuzzing;
    constexpr std::string_view kSeparator = "\n@@savmem.dat@@\n";
    Input in(data, size);
    const std::uint8_t setup = in.byte();
    FuzzPanel p(setup);
    p.fake.diskFolder = scratchFolder();
    for (const char* name : {"vor-lin.cfg", "savmem.dat", "savmem.tmp", "debug.dat"}) {
        std::remove((p.fake.diskFolder + "/" + name).c_str());
    }
    const std::string rest = in.rest();
    const auto cut = rest.find(kSeparator);
    p.fake.putFile("vor-lin.cfg", rest.substr(0, cut));
    if (cut != std::string::npos) {
        p.fake.putFile("savmem.dat", rest.substr(cut + kSeparator.size()));
    }
    if (!p.startUp()) {
        return 0;
    }
    p.end();
    return 0;
}
