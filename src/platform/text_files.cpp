/*
 * Keeps a table of C streams under integer handles: open adds an entry, the other calls look it
 * up, and the destructor closes what is left. Reading from a handle without an entry fails, and
 * writing to it does nothing.
 */
#include "platform/text_files.h"

#include <cstdio>

namespace vorlin {

namespace {

constexpr std::size_t kMaxLine = 255;

}  // namespace

TextFiles::~TextFiles() {
    for (auto& [handle, open] : files_) {
        std::fclose(open.file);
    }
}

std::FILE* TextFiles::fileOf(int handle) const {
    const auto it = files_.find(handle);
    return it == files_.end() ? nullptr : it->second.file;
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
    // Handles count up and are not given out again after a close, so a stale copy finds no entry
    // instead of another file.
    const int h = nextHandle_++;
    files_[h] = OpenFile{file, mode};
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
    // The end of the file fails the call only before the first character; a last line without a
    // line end is still returned.
    if (c == EOF) {
        return false;
    }
    while (c != EOF && c != '\r' && c != '\n') {
        // Characters past the limit are read and dropped, so the next call starts on the next
        // line.
        if (buffer.size() < kMaxLine) {
            buffer.push_back(static_cast<char>(c));
        }
        c = std::getc(file);
    }
    if (c == '\r') {
        const int next = std::getc(file);
        // After a lone CR this character already belongs to the next line.
        if (next != '\n' && next != EOF) {
            std::ungetc(next, file);
        }
    }
    return true;
}

void TextFiles::writeLine(int handle, std::string_view text) {
    std::FILE* file = fileOf(handle);
    if (file == nullptr || files_.at(handle).mode == 'R') {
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

}  // namespace vorlin
