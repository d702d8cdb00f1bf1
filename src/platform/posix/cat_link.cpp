#include "platform/posix/cat_link.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace vorlin::posix {

namespace {

// Names the near side for the serial ports; no file has this name (it is
// not a path), so it cannot be confused with a device.
constexpr const char* kNearSideMark = "cat-link:near";

std::string readLink(const std::string& path) {
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) {
        return {};
    }
    return std::string(target, static_cast<std::size_t>(length));
}

}  // namespace

bool CatLink::start(const std::string& linkPath) {
    stop();
    asked_ = true;
    error_.clear();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        error_ = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
        if (master >= 0) {
            ::close(master);
        }
        return false;
    }
    const char* name = ::ptsname(master);
    const int slave = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error_ = std::string("cannot open the far side of the pseudo-terminal: ") + std::strerror(errno);
        ::close(master);
        return false;
    }
    // Only this user may write commands into it: a pseudo-terminal is made
    // writable for the group tty, through which any local user could send
    // the radio text with write(1).
    ::fchmod(slave, S_IRUSR | S_IWUSR);
    // Raw until the CAT program sets the line itself: no echo, no line
    // editing, no CR to LF, so its commands arrive as written.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    const std::string device = name;

    // Only a symbolic link is ever replaced: a device or a file of the
    // user's at that path is not ours to remove. symlink() itself refuses
    // to write over anything that appeared after the check.
    struct stat info {};
    if (::lstat(linkPath.c_str(), &info) == 0) {
        if (!S_ISLNK(info.st_mode)) {
            error_ = linkPath + " exists and is not a symbolic link; it is left as it is";
            ::close(slave);
            ::close(master);
            return false;
        }
        ::unlink(linkPath.c_str());
    }
    if (::symlink(device.c_str(), linkPath.c_str()) != 0) {
        error_ = "cannot make the link " + linkPath + ": " + std::strerror(errno);
        ::close(slave);
        ::close(master);
        return false;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    near_ = master;
    far_ = slave;
    linkPath_ = linkPath;
    farDevice_ = device;
    return true;
}

void CatLink::stop() {
    if (near_ < 0) {
        return;
    }
    // Another program may have made its own link there meanwhile.
    if (readLink(linkPath_) == farDevice_) {
        ::unlink(linkPath_.c_str());
    }
    ::close(far_);
    ::close(near_);
    near_ = -1;
    far_ = -1;
    linkPath_.clear();
    farDevice_.clear();
}

int CatLink::openNear() const {
    if (near_ < 0) {
        return -1;
    }
    // A pseudo-terminal's near side has no file to open again; a duplicate
    // shares the one open side, which outlives every close of the port.
    return ::fcntl(near_, F_DUPFD_CLOEXEC, 0);
}

CatLink& catLink() {
    static CatLink link;
    return link;
}

std::string catLinkDevicePath(int port) {
    if (port == kCatLinkPort && catLink().up()) {
        return kNearSideMark;
    }
    return {};
}

int openSerialDevice(const std::string& path) {
    if (path == kNearSideMark) {
        return catLink().openNear();
    }
    return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace vorlin::posix
