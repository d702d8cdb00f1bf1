// The radio's answers and the operator's keys: a panel started for the model
// the first byte chooses takes keys, timer ticks and radio bytes in the order
// the input gives them (see runEvents), then ends and saves its memory.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlin::fuzzing;
    Input in(data, size);
    const std::uint8_t setup = in.byte();
    FuzzPanel p(setup);
    p.fake.setFileLines("vor-lin.cfg", configurationOf(setup));
    takeLeadingAnswers(p, in);
    if (!p.startUp()) {
        return 0;
    }
    runEvents(p, in, false);
    p.end();
    return 0;
}
