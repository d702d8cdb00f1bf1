#pragma once
// The port finder's console on a terminal: output to standard output, keys
// read one at a time without echo while the console is open.
#include <string>
#include <string_view>

namespace vorlin::posix {

class Console {
public:
    Console() = default;
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void open();
    void write(std::string_view text);
    // One pending key as a one-character text, further pending input
    // discarded; empty text when nothing is pending or standard input is no
    // terminal (a pipe is never consumed). Never waits.
    std::string readKey();
    void close();
};

}  // namespace vorlin::posix
