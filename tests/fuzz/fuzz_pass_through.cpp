// The pass-through port: a panel with other station software on COM2 takes
// that program's bytes, the radio's bytes and timer ticks interleaved as the
// input gives them (see runEvents); every command reaching the radio, the
// panel's own polls and the forwarded ones, must be a clean CAT command.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_panel.h"

namespace {

constexpr int kClientPort = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlin::fuzzing;
    Input in(data, size);
    const std::uint8_t setup = in.byte();
    FuzzPanel p(setup);
    p.fake.setFileLines("vor-lin.cfg", configurationOf(setup, kClientPort));
    takeLeadingAnswers(p, in);
    if (!p.startUp()) {
        return 0;
    }
    runEvents(p, in, true);
    p.end();
    return 0;
}
