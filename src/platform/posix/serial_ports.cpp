#include "platform/posix/serial_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/posix/cat_link.h"

namespace vorlin::posix {

namespace {

using Clock = std::chrono::steady_clock;

bool speedFor(int baudRate, speed_t& speed) {
    struct Rate {
        int baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {50, B50},           {75, B75},         {110, B110},         {134, B134},         {150, B150},
        {200, B200},         {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},     {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000},
    };
    for (const Rate& r : kRates) {
        if (r.baud == baudRate) {
            speed = r.speed;
            return true;
        }
    }
    return false;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        return 0;
    }
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

tcflag_t sizeFor(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

// DTR and RTS low: on many interfaces they key the transmitter or send CW.
// The kernel raises both when a port opens and may again when its settings
// change, so this follows every open and every tcsetattr. A device without
// modem lines (a pseudo-terminal) refuses the request; that is no failure.
void lowerDtrRts(int fd) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
}

// Raw bytes at the rate, with the data bits, parity and stop bits asked for,
// and no flow control whatever the port held before: a radio that does not
// drive CTS, or an XOFF among its bytes, must not stop the link.
bool configure(int fd, int baudRate, int dataBits, int parity, int stopBitCode) {
    speed_t speed = 0;
    termios tio{};
    if (!speedFor(baudRate, speed) || ::tcgetattr(fd, &tio) != 0) {
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= sizeFor(dataBits) | CLOCAL | CREAD;
    // Windows parity codes: 0 none, 1 odd, 2 even, 3 mark, 4 space.
    switch (parity) {
        case 1:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case 2:
            tio.c_cflag |= PARENB;
            break;
        case 3:
            tio.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case 4:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    if (stopBitCode != 1) {
        tio.c_cflag |= CSTOPB;
    }
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const bool ok = ::cfsetispeed(&tio, speed) == 0 && ::cfsetospeed(&tio, speed) == 0 &&
                    ::tcsetattr(fd, TCSANOW, &tio) == 0;
    lowerDtrRts(fd);
    return ok;
}

// One line on standard error for what the program cannot say otherwise (the
// debug log belongs to the panel).
void report(int port, const char* what) {
    std::fprintf(stderr, "%s: COM%d %s\n", program_invocation_short_name, port, what);
}

}  // namespace

SerialPorts::~SerialPorts() {
    for (int n = 1; n <= 256; ++n) {
        close(n);
    }
}

std::string SerialPorts::devicePathFor(int port) {
    if (port < 1 || port > 256) {
        return {};
    }
    if (std::string linked = catLinkDevicePath(port); !linked.empty()) {
        return linked;
    }
    // The same form Wine uses: a link in dosdevices names the device of COM n.
    const std::string mapped = "dosdevices/com" + std::to_string(port);
    struct stat info {};
    if (::lstat(mapped.c_str(), &info) == 0) {
        return mapped;
    }
    if (port <= 32) {
        return "/dev/ttyS" + std::to_string(port - 1);
    }
    if (port <= 64) {
        return "/dev/ttyUSB" + std::to_string(port - 33);
    }
    if (port <= 96) {
        return "/dev/ttyACM" + std::to_string(port - 65);
    }
    return {};
}

int SerialPorts::openDevice(int port, Slot& settings) {
    // Looked up at each open: a device plugged in again may stand behind the
    // same COM number under a new name. A port that was opened through its
    // dosdevices link waits for the link; it never falls back to the fixed
    // device of its number, another serial port.
    const std::string path = devicePathFor(port);
    const bool linked = path.rfind("dosdevices/", 0) == 0;
    if (path.empty() || (settings.linked && !linked)) {
        return -1;
    }
    const int fd = openSerialDevice(path);
    if (fd < 0) {
        return -1;
    }
    lowerDtrRts(fd);
    // Not shared: TIOCEXCL keeps other users' opens out, the lock keeps out a
    // second open of the same device by this user (root passes TIOCEXCL).
    // The panel's own pass-through pair needs neither, and cannot take the
    // lock: every pseudo-terminal's near side is the one file /dev/ptmx, so
    // a second panel's pair (or any program's) would hold it.
    const bool ownPair = !catLinkDevicePath(port).empty();
    termios tio{};
    const bool ok =
        ::tcgetattr(fd, &tio) == 0 &&
        (ownPair || (::ioctl(fd, TIOCEXCL) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)) &&
        configure(fd, settings.baudRate, settings.dataBits, settings.parity, settings.stopBitCode);
    if (!ok) {
        ::close(fd);
        return -1;
    }
    // Bytes left on the line by an earlier program (or before a device was
    // lost) are not the radio's answer to what we send next.
    ::tcflush(fd, TCIFLUSH);
    settings.linked = linked;
    return fd;
}

SerialPorts::Slot* SerialPorts::liveSlot(int port) {
    if (port < 1 || port > 256 || !slots_[port].inUse) {
        return nullptr;
    }
    Slot& slot = slots_[port];
    if (slot.fd >= 0) {
        return &slot;
    }
    const Clock::time_point now = Clock::now();
    if (now < slot.nextReopen) {
        return nullptr;
    }
    slot.fd = openDevice(port, slot);
    if (slot.fd < 0) {
        slot.nextReopen = now + std::chrono::milliseconds(kReopenMs);
        return nullptr;
    }
    slot.stalled = false;
    report(port, "is open again");
    return &slot;
}

int SerialPorts::open(int port, int baudRate) {
    speed_t speed = 0;
    if (port < 1 || port > 256 || slots_[port].inUse || !speedFor(baudRate, speed)) {
        return 0;
    }
    Slot settings;
    settings.baudRate = baudRate;
    settings.fd = openDevice(port, settings);
    if (settings.fd < 0) {
        return 0;
    }
    settings.inUse = true;
    slots_[port] = settings;
    return 1;
}

void SerialPorts::readReturnsAtOnce(int port) {
    if (port >= 1 && port <= 256 && slots_[port].inUse) {
        slots_[port].readsAtOnce = true;
    }
}

void SerialPorts::setLine(int port, int dataBits, int parity, int stopBitCode) {
    if (port < 1 || port > 256 || !slots_[port].inUse) {
        return;
    }
    // Kept for opening the port again after its device was lost.
    Slot& slot = slots_[port];
    slot.dataBits = dataBits;
    slot.parity = parity;
    slot.stopBitCode = stopBitCode;
    if (slot.fd >= 0) {
        configure(slot.fd, slot.baudRate, dataBits, parity, stopBitCode);
    }
}

void SerialPorts::lose(int port) {
    Slot& slot = slots_[port];
    if (slot.fd >= 0) {
        ::close(slot.fd);
        slot.fd = -1;
        report(port, "hung up or its device went away; trying to open it again once a second");
    }
    slot.waiting.clear();
    slot.nextReopen = Clock::now() + std::chrono::milliseconds(kReopenMs);
}

SerialPorts::WatchPoint SerialPorts::watchPointOf(int port) const {
    if (port < 1 || port > 256 || !slots_[port].inUse) {
        return {};
    }
    return {slots_[port].fd, !slots_[port].waiting.empty()};
}

int SerialPorts::bytesWaiting(int port) {
    Slot* slot = liveSlot(port);
    if (slot == nullptr) {
        return 0;
    }
    // What has arrived is read here rather than counted: the read that
    // follows takes it from the slot, so asking whether an answer came and
    // taking it costs one system call, which the status poll does 20 times a
    // second. A device with nothing waiting answers the read with EAGAIN.
    if (slot->waiting.empty() && !readAvailable(slot->fd, slot->waiting, kReadAhead)) {
        lose(port);
        return 0;
    }
    return static_cast<int>(slot->waiting.size());
}

bool SerialPorts::readAvailable(int fd, std::string& buffer, int maximum) {
    while (static_cast<int>(buffer.size()) < maximum) {
        char chunk[256];
        const std::size_t want = std::min<std::size_t>(sizeof chunk, maximum - buffer.size());
        const ssize_t got = ::read(fd, chunk, want);
        if (got > 0) {
            buffer.append(chunk, static_cast<std::size_t>(got));
            if (static_cast<std::size_t>(got) < want) {
                // A short read took everything that had arrived; asking
                // again would only cost a system call that finds nothing.
                return true;
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        if (got == 0) {
            // With VMIN and VTIME 0 an empty read is "nothing yet" on a live
            // line and end of file on one that hung up; poll tells which.
            pollfd p{fd, POLLIN, 0};
            return !(::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0);
        }
        // EIO: the far side closed or the device went away.
        return false;
    }
    return true;
}

int SerialPorts::read(int port, std::string& buffer, int maximum) {
    Slot* slot = liveSlot(port);
    if (slot == nullptr) {
        return 0;
    }
    buffer.clear();
    if (maximum <= 0) {
        return 0;
    }
    if (!slot->waiting.empty()) {
        const std::size_t taken = std::min<std::size_t>(slot->waiting.size(), maximum);
        buffer.assign(slot->waiting, 0, taken);
        slot->waiting.erase(0, taken);
        if (slot->readsAtOnce || static_cast<int>(buffer.size()) >= maximum) {
            return static_cast<int>(buffer.size());
        }
    }
    const int fd = slot->fd;
    if (slot->readsAtOnce) {
        if (!readAvailable(fd, buffer, maximum)) {
            lose(port);
        }
        return static_cast<int>(buffer.size());
    }
    // Windows time-outs: the whole read may take 5 ms per requested byte;
    // once a byte has come, more than 1000 ms without the next one ends it.
    const Clock::time_point start = Clock::now();
    const Clock::time_point total =
        start + std::chrono::milliseconds(kPerByteMs * static_cast<long>(maximum));
    Clock::time_point lastByte = buffer.empty() ? Clock::time_point{} : start;
    for (;;) {
        const std::size_t before = buffer.size();
        const bool alive = readAvailable(fd, buffer, maximum);
        if (buffer.size() > before) {
            lastByte = Clock::now();
        }
        if (!alive) {
            lose(port);
            break;
        }
        if (static_cast<int>(buffer.size()) >= maximum) {
            break;
        }
        Clock::time_point deadline = total;
        if (!buffer.empty()) {
            deadline = std::min(deadline, lastByte + std::chrono::milliseconds(kIntervalMs));
        }
        const int wait = millisecondsUntil(deadline);
        if (wait <= 0) {
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready > 0 && (p.revents & POLLIN) == 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            lose(port);
            break;
        }
    }
    return static_cast<int>(buffer.size());
}

bool SerialPorts::drained(int fd) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLOUT) == 0) {
        return false;
    }
    // A UART's own queue must be empty too; a pseudo-terminal reports 0 and
    // has room again once the far side has read.
    int queued = 0;
    return ::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued == 0;
}

void SerialPorts::write(int port, std::string_view bytes) {
    Slot* slot = liveSlot(port);
    if (slot == nullptr) {
        return;
    }
    const int fd = slot->fd;
    if (slot->stalled) {
        if (!drained(fd)) {
            return;
        }
        slot->stalled = false;
    }
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(kWriteStallMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int wait = millisecondsUntil(giveUp);
            if (wait <= 0) {
                // Waited once; until the far side takes bytes again, writes
                // are dropped without waiting.
                slot->stalled = true;
                report(port, "takes no bytes; writes are dropped until it does");
                return;
            }
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, wait) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                lose(port);
                return;
            }
            continue;
        }
        lose(port);
        return;
    }
}

void SerialPorts::close(int port) {
    if (port < 1 || port > 256) {
        return;
    }
    if (slots_[port].fd >= 0) {
        ::close(slots_[port].fd);
    }
    slots_[port] = Slot{};
}

}  // namespace vorlin::posix
