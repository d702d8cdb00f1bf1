/*
 * Works out a recording's length by walking the RIFF chunks: "fmt " gives the bytes per second,
 * "data" the number of bytes, and the quotient is the time. The result stays -1 unless a usable
 * "fmt " comes before "data".
 */
#include "platform/wave_duration.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace vorlin {

namespace {

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters.
std::uint32_t littleEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

long waveDurationMs(const std::string& fileName) {
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (f == nullptr) {
        return -1;
    }
    // Recordings are small; anything at or over 2 GB is not one of them.
    long fileSize = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        fileSize = std::ftell(f);
    }
    std::rewind(f);
    long result = -1;
    unsigned char header[12];
    std::uint32_t byteRate = 0;
    if (fileSize >= 12 && std::fread(header, 1, 12, f) == 12 &&
        std::string_view(reinterpret_cast<char*>(header), 4) == "RIFF" &&
        std::string_view(reinterpret_cast<char*>(header) + 8, 4) == "WAVE") {
        // Every chunk moves forward, and never past the end of the file.
        std::uint64_t position = 12;
        unsigned char chunk[8];
        while (position + 8 <= static_cast<std::uint64_t>(fileSize) && std::fread(chunk, 1, 8, f) == 8) {
            const std::string_view id(reinterpret_cast<char*>(chunk), 4);
            const std::uint32_t size = littleEndian32(chunk + 4);
            const std::uint64_t body = position + 8;
            // The loop condition keeps body within the file, so this cannot wrap below zero.
            const std::uint64_t available = static_cast<std::uint64_t>(fileSize) - body;
            if (id == "data") {
                // A header claiming more than the file holds counts what is there.
                if (byteRate != 0) {
                    // 22050 bytes at 44100 bytes per second give 22050 * 1000 / 44100 = 500 ms.
                    // The product needs 64 bits: 32 would overflow from about 4.3 MB on.
                    result = static_cast<long>(std::min<std::uint64_t>(size, available) * 1000 / byteRate);
                }
                break;
            }
            if (id == "fmt ") {
                unsigned char format[16];
                if (size < 16 || std::fread(format, 1, 16, f) != 16) {
                    break;
                }
                byteRate = littleEndian32(format + 8);
            }
            // RIFF pads an odd chunk with one byte its size does not count: 5 bytes at 20 put the
            // next header at 26.
            position = body + size + (size & 1);
            if (position > static_cast<std::uint64_t>(fileSize) ||
                std::fseek(f, static_cast<long>(position), SEEK_SET) != 0) {
                break;
            }
        }
    }
    std::fclose(f);
    return result;
}

}  // namespace vorlin
