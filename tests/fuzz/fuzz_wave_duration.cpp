// The playing time the Windows backend reads from a WAV header, for a file
// of any bytes: -1 for anything that is not a RIFF WAVE file, and never more
// time than the file's bytes could hold at one byte per second.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_platform.h"
#include "platform/wave_duration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlin::fuzzing;
    FuzzPlatform fake;
    fake.diskFolder = scratchFolder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fake.putFile("prompt.wav", bytes);
    const long ms = vorlin::waveDurationMs(fake.diskFolder + "/prompt.wav");
    if (ms < -1) {
        fail("a negative playing time", std::to_string(ms));
    }
    const bool riff = size >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
    if (ms >= 0 && !riff) {
        fail("a playing time for a file that is not a WAV file", bytes.substr(0, 12));
    }
    if (ms > 0 && static_cast<std::uint64_t>(ms) > static_cast<std::uint64_t>(size) * 1000) {
        fail("a playing time longer than the file can hold", std::to_string(ms));
    }
    return 0;
}
