#pragma once
// The fake platform as the fuzz targets use it: it checks, as things happen,
// that every command written to the radio is one printable command ending in
// ";" of at most 255 characters, and that every file and recording opened
// lies in the working folder. A breach ends the run as a crash, which
// libFuzzer keeps with the input that caused it.
//
// With diskFolder set, text files are real files in that folder, read and
// written by the platform layer's own TextFiles.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/panel_state.h"
#include "fake/fake_platform.h"
#include "platform/text_files.h"

namespace vorlin::fuzzing {

// Prints what broke and aborts.
[[noreturn]] void fail(std::string_view what, std::string_view detail);

// One CAT command as the radio must receive it.
void checkCommand(std::string_view bytes);
// A file name of the working folder: no folder part, no "..", no drive.
void checkPlainName(std::string_view name);

class FuzzPlatform : public testing::FakePlatform {
public:
    static constexpr int kEveryPort = -1;
    // Writes to this port are checked as commands to the radio (0: none,
    // kEveryPort: writes to any port).
    int radioPort = 1;
    // Empty: the fake's in-memory files. Else a folder for real files.
    std::string diskFolder;

    void comWrite(int port, std::string_view bytes) override;
    void playWave(const std::string& path, bool background) override;
    bool openText(int& handle, const std::string& name, char mode) override;
    bool readLine(int handle, std::string& buffer) override;
    void writeLine(int handle, std::string_view text) override;
    void closeText(int& handle) override;
    bool deleteFile(const std::string& name) override;
    bool renameFile(const std::string& from, const std::string& to) override;

    // A file of diskFolder (or of the fake's files) as bytes, and to set one.
    std::string fileBytes(const std::string& name) const;
    void putFile(const std::string& name, std::string_view bytes);

private:
    TextFiles disk_;
    std::string onDisk(const std::string& name) const { return diskFolder + "/" + name; }
};

// The state record's indices inside their tables; with records, also every
// band record and channel in its layout (slower: at the end of a run).
void checkState(const PanelState& s, bool records = false);

// A private folder for real files, made once per process.
const std::string& scratchFolder();

// Reads a fuzz input front to back; past its end every read gives 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return position_ >= size_; }
    std::uint8_t byte() { return done() ? 0 : data_[position_++]; }
    std::uint8_t peek() const { return done() ? 0 : data_[position_]; }
    std::string bytes(std::size_t n);
    // The rest up to a byte sequence, which is skipped (or to the end).
    std::string upTo(std::string_view separator);
    std::string rest() { return bytes(size_ - position_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace vorlin::fuzzing
