#pragma once
// Plain text files by handle (0 = not open) through the C library, for both
// backends: lines end at CR LF, CR or LF and are cut at 255 characters;
// written lines end with CR LF and go to the file at once.
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace vorlin {

class TextFiles {
public:
    TextFiles() = default;
    ~TextFiles();
    TextFiles(const TextFiles&) = delete;
    TextFiles& operator=(const TextFiles&) = delete;

    bool open(int& handle, const std::string& name, char mode);
    bool readLine(int handle, std::string& buffer);
    void writeLine(int handle, std::string_view text);
    void close(int& handle);

private:
    struct OpenFile {
        std::FILE* file = nullptr;
        char mode = 'R';
    };
    std::map<int, OpenFile> files_;
    int nextHandle_ = 1;
    std::FILE* fileOf(int handle) const;
};

}  // namespace vorlin
