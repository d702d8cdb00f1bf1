#pragma once
// The pass-through port the panel makes itself (--cat-link PATH): a
// pseudo-terminal pair. PATH becomes a symbolic link to its far side, which
// another CAT program opens as it would the radio; the panel uses the near
// side as the serial port kCatLinkPort. The panel keeps a descriptor of the
// far side open as well, so a CAT program that closes the port and opens it
// again does not hang up the near side. The link is removed when the program
// ends; a link left by a program that did not end cleanly is replaced, but
// any other file at PATH is left alone.
#include <string>

namespace vorlin::posix {

// Beyond what configuration line 7 can name (two digits) and beyond the
// fixed device names, so it never hides a real port.
constexpr int kCatLinkPort = 256;

class CatLink {
public:
    CatLink() = default;
    ~CatLink() { stop(); }
    CatLink(const CatLink&) = delete;
    CatLink& operator=(const CatLink&) = delete;

    // Makes the pair and the link. False, with error() saying why, when
    // either cannot be made; the port then cannot be opened.
    bool start(const std::string& linkPath);
    // Removes the link (when it is still this pair's) and closes the pair.
    void stop();

    bool up() const { return near_ >= 0; }
    // kCatLinkPort once a pair was asked for, made or not; 0 before.
    int port() const { return asked_ ? kCatLinkPort : 0; }
    // The far side's device (/dev/pts/N), empty while down.
    const std::string& farDevice() const { return farDevice_; }
    const std::string& error() const { return error_; }
    // A new descriptor of the near side, non-blocking, or -1 while down.
    int openNear() const;

private:
    bool asked_ = false;
    int near_ = -1;
    int far_ = -1;
    std::string linkPath_;
    std::string farDevice_;
    std::string error_;
};

// The process's one pair, made by the platform from its options.
CatLink& catLink();

// The device file the serial ports open for COM n: the pair's mark for
// kCatLinkPort while the pair is up, empty text otherwise (the port's usual
// device then applies).
std::string catLinkDevicePath(int port);
// Opens a serial device file as the serial ports do (read and write, no
// controlling terminal, non-blocking); the pair's mark gives its near side.
int openSerialDevice(const std::string& path);

}  // namespace vorlin::posix
