/*
 * Keeps open C streams in a map under integer handles, reads and writes them a line at a time, and
 * formats the current local date and time. Opening puts a stream into the map, reads and writes
 * look it up there, and closing it or destroying the object closes the stream. An unknown handle
 * makes a read fail and a write do nothing.
 */
#include "platform/posix/text_files.h"

#include <cstdio>
#include <ctime>

namespace vorlin::posix {

namespace {

constexpr std::size_t kMaxLine = 255;

std::string formatNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

}  // namespace

TextFiles::~TextFiles() {
    for (auto& [handle, file] : files_) {
        std::fclose(file);
    }
}

std::FILE* TextFiles::fileOf(int handle) const {
    const auto it = files_.find(handle);
    return it == files_.end() ? nullptr : it->second;
}

bool TextFiles::open(int& handle, const std::string& name, char mode) {
    const char* how = nullptr;
    switch (mode) {
        case 'R':
            how = "rb";
            break;
        case 'W':
            how = "wb";
            break;
        case 'A':
            how = "ab";
            break;
        default:
            return false;
    }
    std::FILE* file = std::fopen(name.c_str(), how);
    if (file == nullptr) {
        return false;
    }
    // Handles count up from 1 and are not reused, so 0 stays free to mean closed. A failed open
    // leaves the caller's handle as it was.
    const int h = nextHandle_++;
    files_[h] = file;
    handle = h;
    return true;
}

bool TextFiles::readLine(int handle, std::string& buffer) {
    std::FILE* file = fileOf(handle);
    if (file == nullptr) {
        return false;
    }
    buffer.clear();
    int c = std::getc(file);
    if (c == EOF) {
        return false;
    }
    // A line of 300 characters gives its first 255; the rest is still read off, so the next call
    // starts at the next line.
    while (c != EOF && c != '\r' && c != '\n') {
        if (buffer.size() < kMaxLine) {
            buffer.push_back(static_cast<char>(c));
        }
        c = std::getc(file);
    }
    // CR, LF and CR LF each end one line: an LF right after CR is swallowed, another byte is
    // pushed back for the next line.
    if (c == '\r') {
        const int next = std::getc(file);
        if (next != '\n' && next != EOF) {
            std::ungetc(next, file);
        }
    }
    return true;
}

void TextFiles::writeLine(int handle, std::string_view text) {
    std::FILE* file = fileOf(handle);
    if (file == nullptr) {
        return;
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fwrite("\r\n", 1, 2, file);
    std::fflush(file);
}

void TextFiles::close(int& handle) {
    if (std::FILE* file = fileOf(handle)) {
        std::fclose(file);
        files_.erase(handle);
    }
    handle = 0;
}

bool TextFiles::remove(const std::string& name) {
    return std::remove(name.c_str()) == 0;
}

bool TextFiles::rename(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string localDate() {
    return formatNow("%d-%m-%Y");
}

std::string localTime() {
    return formatNow("%H:%M:%S");
}

}  // namespace vorlin::posix
