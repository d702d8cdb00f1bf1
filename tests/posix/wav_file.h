#pragma once
// Writes small PCM WAV files for the sound tests.
#include <cstdint>
#include <string>

#include "scratch_dir.h"

namespace vorlin::posix::testing {

// The 44-byte header of a mono 16-bit PCM recording whose "data" chunk
// claims dataBytes (a damaged file may claim more than follows).
inline std::string wavHeader(std::uint32_t rate, std::uint32_t dataBytes) {
    std::string out;
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    auto u16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    return out;
}

// A mono 16-bit recording of the given length: a quiet square wave.
inline void writeWav(const std::string& name, int milliseconds, int rate = 8000) {
    const std::uint32_t frames = static_cast<std::uint32_t>(rate) * milliseconds / 1000;
    std::string out = wavHeader(static_cast<std::uint32_t>(rate), frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<std::uint16_t>((i / 20) % 2 == 0 ? 1000 : -1000);
        out.push_back(static_cast<char>(sample & 0xFF));
        out.push_back(static_cast<char>(sample >> 8));
    }
    ScratchDir::writeFile(name, out);
}

}  // namespace vorlin::posix::testing
