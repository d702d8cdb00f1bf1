#pragma once
// Plain text files by handle (0 = not open), and the local date and time.
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace vorlin::posix {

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
    static bool remove(const std::string& name);
    static bool rename(const std::string& from, const std::string& to);

private:
    std::map<int, std::FILE*> files_;
    int nextHandle_ = 1;
    std::FILE* fileOf(int handle) const;
};

// "dd-MM-yyyy" and "HH:mm:ss", local time.
std::string localDate();
std::string localTime();

}  // namespace vorlin::posix
