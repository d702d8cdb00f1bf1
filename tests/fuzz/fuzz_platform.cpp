/*
 * Stands between the program under test and the fake platform, checking each radio command, file
 * name and recording path before it is passed on. Text files then go to the fake's in-memory files
 * or, when diskFolder is set, to real files through disk_. checkState looks at the panel's own
 * values instead, and Input cuts the fuzz bytes into the pieces the targets use. A broken rule in
 * any of the checks ends in fail, which aborts the process and so never returns to the caller.
 */
#include "fuzz/fuzz_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/prompt_player.h"
#include "memory/band_memory.h"

namespace vorlin::fuzzing {

// Bytes outside printable ASCII are shown as hex, so a carriage return appears as \x0d and the
// message stays on one line.
void fail(std::string_view what, std::string_view detail) {
    std::string shown;
    for (char c : detail) {
        // Plain char may be signed; without the cast a byte such as 0xff would turn negative and
        // print as more than two hex digits.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            shown += hex;
        } else {
            shown += c;
        }
    }
    // A string_view need not end in a null byte, so its length is passed as the precision.
    std::fprintf(stderr, "\n*** %.*s: \"%s\"\n", static_cast<int>(what.size()), what.data(), shown.c_str());
    std::abort();
}

void checkCommand(std::string_view bytes) {
    // Emptiness is tested first because back() on an empty view is undefined.
    if (bytes.empty() || bytes.back() != ';') {
        fail("command to the radio without its closing \";\"", bytes);
    }
    // The closing ";" counts towards the 255.
    if (bytes.size() > 255) {
        fail("command to the radio longer than 255 characters", bytes);
    }
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) {
            fail("command to the radio with a byte that is not printable text", bytes);
        }
    }
}

// Refuses ".." anywhere in the name, so "a..b" fails as well as "../a". The rule is the same for
// in-memory and real files, so both kinds of run accept the same names.
void checkPlainName(std::string_view name) {
    if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos ||
        name.find("..") != std::string_view::npos) {
        fail("a file outside the working folder", name);
    }
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 32) {
            fail("a file name with a control character", name);
        }
    }
}

// The check comes before the fake sees the bytes, so a malformed command stops the run before any
// responder can answer it.
void FuzzPlatform::comWrite(int port, std::string_view bytes) {
    if (port == radioPort || radioPort == kEveryPort) {
        checkCommand(bytes);
    }
    FakePlatform::comWrite(port, bytes);
}

void FuzzPlatform::playWave(const std::string& path, bool background) {
    constexpr std::string_view folder = "wave\\";
    // This also guards the substr below, which would throw on a path shorter than the folder.
    if (path.compare(0, folder.size(), folder) != 0) {
        fail("a recording outside the prompt folder", path);
    }
    const std::string name = path.substr(folder.size());
    // After the folder a ":" cannot name a drive, so only separators and
    // ".." could lead out of it.
    if (!isSafePromptName(name) || name.find_first_of("/\\") != std::string::npos) {
        fail("a recording outside the prompt folder", path);
    }
    FakePlatform::playWave(path, background);
}

// The handle belongs to whichever store opened it, and the later calls choose the store by
// diskFolder again. diskFolder must therefore not change while a file is open.
bool FuzzPlatform::openText(int& handle, const std::string& name, char mode) {
    checkPlainName(name);
    if (diskFolder.empty()) {
        return FakePlatform::openText(handle, name, mode);
    }
    return disk_.open(handle, onDisk(name), mode);
}

bool FuzzPlatform::readLine(int handle, std::string& buffer) {
    if (diskFolder.empty()) {
        return FakePlatform::readLine(handle, buffer);
    }
    return disk_.readLine(handle, buffer);
}

void FuzzPlatform::writeLine(int handle, std::string_view text) {
    if (diskFolder.empty()) {
        FakePlatform::writeLine(handle, text);
        return;
    }
    disk_.writeLine(handle, text);
}

void FuzzPlatform::closeText(int& handle) {
    if (diskFolder.empty()) {
        FakePlatform::closeText(handle);
        return;
    }
    disk_.close(handle);
}

bool FuzzPlatform::deleteFile(const std::string& name) {
    checkPlainName(name);
    if (diskFolder.empty()) {
        return FakePlatform::deleteFile(name);
    }
    // std::remove and std::rename return 0 on success, hence the comparison.
    return std::remove(onDisk(name).c_str()) == 0;
}

bool FuzzPlatform::renameFile(const std::string& from, const std::string& to) {
    checkPlainName(from);
    checkPlainName(to);
    if (diskFolder.empty()) {
        return FakePlatform::renameFile(from, to);
    }
    return std::rename(onDisk(from).c_str(), onDisk(to).c_str()) == 0;
}

// A real file that cannot be opened reads as an empty string. The port finder's target relies on
// this to see that no ".new" file with content is left.
std::string FuzzPlatform::fileBytes(const std::string& name) const {
    if (diskFolder.empty()) {
        return fileText(name);
    }
    std::ifstream in(onDisk(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FuzzPlatform::putFile(const std::string& name, std::string_view bytes) {
    if (diskFolder.empty()) {
        files[name] = std::string(bytes);
        return;
    }
    // Binary mode keeps the fuzz bytes as they are, and trunc drops what an earlier input left
    // under the same name. The stream closes on return, so the file is complete before the program
    // reads it.
    std::ofstream out(onDisk(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Index values are compared with their tables' bounds, and the "none" constants kNoBand and
// kNoChannel are accepted beside the ranges.
void checkState(const PanelState& s, bool records) {
    const auto inRange = [](int value, int low, int high) { return value >= low && value <= high; };
    if (!inRange(s.bandIndex, 0, 12) && s.bandIndex != kNoBand) {
        fail("bandIndex outside the band records", std::to_string(s.bandIndex));
    }
    if (!inRange(s.channelCursor, 0, 9) && s.channelCursor != kNoChannel) {
        fail("channelCursor outside the channels", std::to_string(s.channelCursor));
    }
    if (!inRange(s.radioModel, kModelUnknown, kModelKx3)) {
        fail("radioModel of no model", std::to_string(s.radioModel));
    }
    if (!inRange(s.modeCode, 0, 9)) {
        fail("modeCode outside the mode digits", std::to_string(s.modeCode));
    }
    if (!inRange(s.splitState, 0, 2) || !inRange(s.repeaterState, 0, 2) || !inRange(s.pollPhase, 0, 1)) {
        fail("split, repeater or poll state outside its values", std::to_string(s.splitState));
    }
    // Lists the accepted modes one by one, so a number cast to InputMode that matches none of them
    // reaches default. A new mode needs its case here, or the first check in that mode aborts.
    switch (s.inputMode) {
        case InputMode::Idle:
        case InputMode::Band:
        case InputMode::FilterWidth:
        case InputMode::Power:
        case InputMode::RfGain:
        case InputMode::AfGain:
        case InputMode::MenuNumber:
        case InputMode::MenuValue:
        case InputMode::NbLevel:
        case InputMode::Keyer:
        case InputMode::Extended:
            break;
        default:
            fail("inputMode of no key group", std::to_string(static_cast<int>(s.inputMode)));
    }
    if (!records) {
        return;
    }
    // Starts at 1: index 0 is a valid bandIndex, but its entry is not held to the record layout.
    for (int band = 1; band <= 12; ++band) {
        const Text& record = s.bandRecords[static_cast<std::size_t>(band)];
        if (!isValidBandRecord(record.view())) {
            fail("a band record that lost its layout", record.view());
        }
    }
    for (const Text& channel : s.channelRecords) {
        if (!isValidChannelRecord(channel.view())) {
            fail("a channel record that lost its layout", channel.view());
        }
    }
}

const std::string& scratchFolder() {
    // Never destroyed: the exit handler below still needs the name.
    static const std::string* const folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorlin-fuzz-XXXXXX";
        // A TMPDIR that is set and not empty wins; otherwise /dev/shm, which is held in memory on
        // Linux, is preferred to /tmp when it is writable.
        if (::access("/dev/shm", W_OK) == 0 && (base == nullptr || *base == '\0')) {
            pattern = "/dev/shm/vorlin-fuzz-XXXXXX";
        }
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer ending in
        // a null byte.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            fail("no scratch folder", pattern);
        }
        // Removed when the fuzzer ends normally; a crash leaves it for a look.
        std::atexit([] {
            // atexit takes a plain function without captures, so the handler asks scratchFolder
            // again for the name. The error_code form reports a failed removal without throwing
            // during exit.
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return new std::string(name.data());
    }();
    return *folder;
}

std::string Input::bytes(std::size_t n) {
    // Takes no more than is left: with 10 bytes, position 8 and n = 5 it returns 2. The inner min
    // keeps the unsigned subtraction from wrapping.
    const std::size_t take = std::min(n, size_ - std::min(position_, size_));
    std::string r(reinterpret_cast<const char*>(data_) + position_, take);
    position_ += take;
    return r;
}

std::string Input::upTo(std::string_view separator) {
    // Needs position_ to be at most size_, which holds because byte and bytes stop at the end.
    const std::string_view all(reinterpret_cast<const char*>(data_) + position_, size_ - position_);
    const auto at = all.find(separator);
    if (at == std::string_view::npos) {
        // Without a separator the whole remainder is used up, so later reads come back empty.
        return rest();
    }
    std::string r(all.substr(0, at));
    // Moves past the separator too: for "ab" followed by the 9 bytes of "\n@@end@@\n", the
    // position advances by 11 and "ab" is returned.
    position_ += at + separator.size();
    return r;
}

}  // namespace vorlin::fuzzing
