#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/posix/serial_ports.h"
#include "scratch_dir.h"

namespace vorlin::posix {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ScratchDir;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A pseudo-terminal standing in for a radio on COM n: the port opens the
// device through dosdevices/comN; the test plays the radio on the master.
// The master also reads and sets the line settings the port is given.
struct PtyRadio {
    int master = -1;
    int port = 0;
    std::string device;
    explicit PtyRadio(int comPort) : port(comPort) { plug(); }
    ~PtyRadio() { hangUp(); }
    // A fresh pseudo-terminal behind dosdevices/comN, as a device plugged in
    // again comes back under a new device node.
    void plug() {
        int slave = -1;
        char name[128];
        EXPECT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        device = name;
        // Keep the slave side configured raw so the test reads exactly what
        // was written; the port under test has its own descriptor.
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        ::close(slave);
        const std::string link = "dosdevices/com" + std::to_string(port);
        std::filesystem::create_directories("dosdevices");
        std::filesystem::remove(link);
        std::filesystem::create_symlink(device, link);
    }
    termios settings() const {
        termios tio{};
        EXPECT_EQ(::tcgetattr(master, &tio), 0);
        return tio;
    }
    void setFlags(tcflag_t input, tcflag_t control) const {
        termios tio = settings();
        tio.c_iflag |= input;
        tio.c_cflag |= control;
        ASSERT_EQ(::tcsetattr(master, TCSANOW, &tio), 0);
    }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string received() const {
        std::string all;
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN) != 0) {
            char chunk[4096];
            const ssize_t got = ::read(master, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            all.append(chunk, static_cast<std::size_t>(got));
        }
        return all;
    }
    void hangUp() {
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
    }
};

// Lets the line discipline hand bytes written on one side to the other.
void settle() {
    ::poll(nullptr, 0, 20);
}

struct SerialPortTest : ::testing::Test {
    ScratchDir dir;
    SerialPorts ports;
};

TEST_F(SerialPortTest, ComNumbersMapToDevices) {
    struct Row {
        const char* name;
        int port;
        const char* path;
    } rows[] = {
        {"COM1 is the first 16550 port", 1, "/dev/ttyS0"},
        {"COM32 is the last 16550 port", 32, "/dev/ttyS31"},
        {"COM33 is the first USB adapter", 33, "/dev/ttyUSB0"},
        {"COM64 is the last USB adapter", 64, "/dev/ttyUSB31"},
        {"COM65 is the first CDC ACM device", 65, "/dev/ttyACM0"},
        {"COM96 is the last CDC ACM device", 96, "/dev/ttyACM31"},
        {"COM97 has no device", 97, ""},
        {"COM256 has no device", 256, ""},
        {"port 0 is no port", 0, ""},
        {"port 257 is no port", 257, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(SerialPorts::devicePathFor(r.port), r.path);
    }
    // A link in dosdevices takes precedence, even over the fixed names, and
    // even when it points nowhere (then the port is absent).
    std::filesystem::create_directories("dosdevices");
    std::filesystem::create_symlink("/nonexistent/tty", "dosdevices/com5");
    std::filesystem::create_symlink("/nonexistent/tty", "dosdevices/com200");
    EXPECT_EQ(SerialPorts::devicePathFor(5), "dosdevices/com5");
    EXPECT_EQ(SerialPorts::devicePathFor(200), "dosdevices/com200");
    EXPECT_EQ(ports.open(5, 38400), 0);
    EXPECT_EQ(ports.open(200, 38400), 0);
}

TEST_F(SerialPortTest, OpenSetsARawEightBitLineWithOneStopBitAndTheRate) {
    PtyRadio radio(3);
    ASSERT_EQ(ports.open(3, 38400), 1);
    const int fd = ::open(radio.device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    // The port is not shared: a second open of the device, even by root, fails...
    EXPECT_EQ(ports.open(3, 38400), 0);
    // ...but the settings can still be read through another descriptor when
    // TIOCEXCL lets root in.
    if (fd >= 0) {
        termios tio{};
        ASSERT_EQ(::tcgetattr(fd, &tio), 0);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
        EXPECT_NE(tio.c_cflag & CREAD, 0u);
        EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
        EXPECT_EQ(tio.c_cflag & PARENB, 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B38400));

        ports.setLine(3, 8, 0, 2);
        ASSERT_EQ(::tcgetattr(fd, &tio), 0);
        EXPECT_NE(tio.c_cflag & CSTOPB, 0u) << "stop-bit code 2 gives two stop bits";
        ports.setLine(3, 8, 0, 1);
        ASSERT_EQ(::tcgetattr(fd, &tio), 0);
        EXPECT_EQ(tio.c_cflag & CSTOPB, 0u) << "stop-bit code 1 gives one stop bit";
        ::close(fd);
    }
}

TEST_F(SerialPortTest, OpenFailsWithoutDeviceAtAnUnsupportedRateOrTwice) {
    PtyRadio radio(4);
    EXPECT_EQ(ports.open(7, 38400), 0) << "no dosdevices/com7 and no /dev/ttyS6 in a test box";
    EXPECT_EQ(ports.open(4, 12345), 0) << "a rate the line cannot run at";
    EXPECT_EQ(ports.open(4, 4800), 1);
    EXPECT_EQ(ports.open(4, 4800), 0) << "already open";
    ports.close(4);
    EXPECT_EQ(ports.open(4, 1200), 1) << "the slot is free again after close";
}

TEST_F(SerialPortTest, OperationsOnPortsThatAreNotOpenDoNothing) {
    std::string buffer = "untouched";
    for (int port : {0, 1, 256, 257, -3}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(ports.bytesWaiting(port), 0);
        EXPECT_EQ(ports.read(port, buffer, 255), 0);
        ports.write(port, "FA;");
        ports.readReturnsAtOnce(port);
        ports.setLine(port, 8, 0, 2);
        ports.close(port);
    }
    EXPECT_EQ(buffer, "untouched");
}

TEST_F(SerialPortTest, BytesWaitingCountsWhatArrivedAndWritesReachTheRadio) {
    PtyRadio radio(2);
    ASSERT_EQ(ports.open(2, 38400), 1);
    EXPECT_EQ(ports.bytesWaiting(2), 0);
    radio.send("FA00014074000;");
    pollfd p{};  // let the line discipline hand the bytes over
    ::poll(&p, 0, 20);
    EXPECT_EQ(ports.bytesWaiting(2), 14);
    ports.write(2, "BG;");
    EXPECT_EQ(radio.received(), "BG;");
}

TEST_F(SerialPortTest, ReadReturnsAtOnceWithWhatHasArrived) {
    PtyRadio radio(9);
    ASSERT_EQ(ports.open(9, 38400), 1);
    ports.readReturnsAtOnce(9);
    std::string buffer = "old";
    auto start = Clock::now();
    EXPECT_EQ(ports.read(9, buffer, 255), 0);
    EXPECT_EQ(buffer, "");
    EXPECT_LT(msSince(start), 300) << "not the 1275 ms of a timed read";

    radio.send("BG05;FA");
    ::poll(nullptr, 0, 20);
    start = Clock::now();
    EXPECT_EQ(ports.read(9, buffer, 255), 7);
    EXPECT_EQ(buffer, "BG05;FA");
    EXPECT_LT(msSince(start), 300) << "not the 1275 ms of a timed read";
}

// Counting what waits takes the bytes off the line; the reads after it hand
// them on in order, with whatever arrived later, whatever the read mode.
TEST_F(SerialPortTest, BytesCountedAsWaitingAreTheBytesReadNext) {
    PtyRadio radio(4);
    ASSERT_EQ(ports.open(4, 38400), 1);
    ports.readReturnsAtOnce(4);
    std::string buffer;
    radio.send("FA00014074000;");
    settle();
    EXPECT_EQ(ports.bytesWaiting(4), 14);
    radio.send("BG05;");
    settle();
    EXPECT_EQ(ports.read(4, buffer, 5), 5);
    EXPECT_EQ(buffer, "FA000");
    EXPECT_EQ(ports.read(4, buffer, 255), 9);
    EXPECT_EQ(buffer, "14074000;");
    EXPECT_EQ(ports.bytesWaiting(4), 5);
    EXPECT_EQ(ports.read(4, buffer, 255), 5);
    EXPECT_EQ(buffer, "BG05;") << "what arrived after the count comes next";
    EXPECT_EQ(ports.bytesWaiting(4), 0);
    EXPECT_EQ(ports.read(4, buffer, 255), 0);

    // A timed read starts with the counted bytes and goes on reading the line.
    PtyRadio timed(5);
    ASSERT_EQ(ports.open(5, 38400), 1);
    timed.send("FA;");
    settle();
    EXPECT_EQ(ports.bytesWaiting(5), 3);
    timed.send("BG;");
    settle();
    EXPECT_EQ(ports.read(5, buffer, 6), 6);
    EXPECT_EQ(buffer, "FA;BG;");

    // What arrived before the far side hung up is still handed on; the
    // hang-up shows at the read after it.
    timed.send("SW;");
    settle();
    EXPECT_EQ(ports.bytesWaiting(5), 3);
    timed.hangUp();
    EXPECT_EQ(ports.read(5, buffer, 3), 3) << "what was counted was there before the hang-up";
    EXPECT_EQ(buffer, "SW;");
    EXPECT_EQ(ports.read(5, buffer, 3), 0) << "hung up: nothing more";
}

// After open, reads time out like a Windows port with an interval of
// 1000 ms, 5 ms per requested byte and no constant.
TEST_F(SerialPortTest, TimedReadEndsAtMaximumOrPerByteTotalOrInterval) {
    PtyRadio radio(1);
    ASSERT_EQ(ports.open(1, 38400), 1);
    std::string buffer;

    // Nothing arrives: the read takes 5 ms for each requested byte.
    auto start = Clock::now();
    EXPECT_EQ(ports.read(1, buffer, 40), 0);
    EXPECT_GE(msSince(start), 195);
    EXPECT_LT(msSince(start), 500);

    // Everything asked for is there: no waiting for the 200 ms total.
    radio.send("FA00014074000;FA00007100000;IF00014074000;");
    ::poll(nullptr, 0, 20);
    start = Clock::now();
    EXPECT_EQ(ports.read(1, buffer, 40), 40);
    EXPECT_EQ(buffer, "FA00014074000;FA00007100000;IF0001407400");
    EXPECT_LT(msSince(start), 150);

    // Part of it: the read still runs to its total of 5 ms per byte (here
    // less than the 1000 ms interval).
    start = Clock::now();
    EXPECT_EQ(ports.read(1, buffer, 20), 2);
    EXPECT_EQ(buffer, "0;");
    EXPECT_GE(msSince(start), 95);
    EXPECT_LT(msSince(start), 400);
}

TEST_F(SerialPortTest, TimedReadEndsWhenTheRadioFallsSilentForTheInterval) {
    PtyRadio radio(1);
    ASSERT_EQ(ports.open(1, 38400), 1);
    radio.send("FA;");
    ::poll(nullptr, 0, 20);
    std::string buffer;
    // 400 bytes could take 2000 ms; after the three bytes the line is silent
    // for more than the 1000 ms interval first.
    const auto start = Clock::now();
    EXPECT_EQ(ports.read(1, buffer, 400), 3);
    EXPECT_EQ(buffer, "FA;");
    EXPECT_GE(msSince(start), 990);
    EXPECT_LT(msSince(start), 1600);
}

TEST_F(SerialPortTest, HangUpIsAClosedPortNotAnEmptyOne) {
    PtyRadio radio(6);
    ASSERT_EQ(ports.open(6, 38400), 1);
    radio.send("IF");
    ::poll(nullptr, 0, 20);
    radio.hangUp();
    std::string buffer;
    // A timed read does not sit out its time-out on a dead line.
    const auto start = Clock::now();
    ports.read(6, buffer, 255);
    EXPECT_LT(msSince(start), 500);
    // The port now counts as closed until its device is back: nothing waits
    // and reads return nothing at once.
    EXPECT_EQ(ports.bytesWaiting(6), 0);
    EXPECT_EQ(ports.read(6, buffer, 255), 0);
    EXPECT_EQ(buffer, "");
}

TEST_F(SerialPortTest, HangUpSeenByBytesWaitingAndWriteAlsoClosesThePort) {
    struct Row {
        const char* name;
        bool byWrite;
    } rows[] = {{"seen by bytesWaiting", false}, {"seen by write", true}};
    int port = 10;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PtyRadio radio(port);
        ASSERT_EQ(ports.open(port, 9600), 1);
        radio.hangUp();
        if (r.byWrite) {
            ports.write(port, "FA;");
        } else {
            EXPECT_EQ(ports.bytesWaiting(port), 0);
        }
        ports.readReturnsAtOnce(port);  // a no-op once the port is closed
        std::string buffer;
        const auto start = Clock::now();
        EXPECT_EQ(ports.read(port, buffer, 255), 0);
        EXPECT_LT(msSince(start), 500) << "a closed port reads nothing at once, not after the time-out";
        ++port;
    }
}

TEST_F(SerialPortTest, OpenTurnsOffFlowControlTheDeviceHeldBefore) {
    struct Row {
        const char* name;
        tcflag_t input;
        tcflag_t control;
    } rows[] = {
        {"RTS/CTS hardware flow control", 0, CRTSCTS},
        {"XON/XOFF on output", IXON, 0},
        {"XON/XOFF on input", IXOFF, 0},
        {"any byte restarts output", IXANY, 0},
        {"all of them", IXON | IXOFF | IXANY, CRTSCTS},
    };
    const int port = 3;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PtyRadio radio(port);
        radio.setFlags(r.input, r.control);
        ASSERT_EQ(ports.open(port, 38400), 1);
        termios tio = radio.settings();
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY), 0u);
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
        // Changing the line later does not bring them back.
        radio.setFlags(r.input, r.control);
        ports.setLine(port, 8, 0, 2);
        tio = radio.settings();
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY), 0u) << "after setLine";
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u) << "after setLine";
        // An XOFF among the radio's bytes is data, not a stop.
        ports.readReturnsAtOnce(port);
        radio.send(
            "\x13"
            "FA;");
        settle();
        ports.write(port, "BG;");
        EXPECT_EQ(radio.received(), "BG;");
        std::string buffer;
        EXPECT_EQ(ports.read(port, buffer, 255), 4);
        EXPECT_EQ(buffer,
                  "\x13"
                  "FA;");
        ports.close(port);
    }
}

TEST_F(SerialPortTest, InputWaitingBeforeOpenIsDiscarded) {
    PtyRadio radio(2);
    radio.send("FA00007100000;BG05;");
    settle();
    ASSERT_EQ(ports.open(2, 38400), 1);
    EXPECT_EQ(ports.bytesWaiting(2), 0);
    ports.readReturnsAtOnce(2);
    radio.send("FA00014074000;");
    settle();
    std::string buffer;
    EXPECT_EQ(ports.read(2, buffer, 255), 14);
    EXPECT_EQ(buffer, "FA00014074000;") << "the first read is the answer to us";
}

// A pseudo-terminal has no modem lines: asking to lower them fails there,
// which must not fail the open. Where the lines can be read, both are low.
TEST_F(SerialPortTest, OpenHoldsDtrAndRtsLowOrOpensWhereTheLinesAreMissing) {
    PtyRadio radio(4);
    ASSERT_EQ(ports.open(4, 9600), 1);
    ports.setLine(4, 8, 0, 2);
    int lines = 0;
    if (::ioctl(radio.master, TIOCMGET, &lines) == 0) {
        EXPECT_EQ(lines & (TIOCM_DTR | TIOCM_RTS), 0);
    } else {
        std::printf("info: this pseudo-terminal has no modem lines (%s); only the open is checked\n",
                    std::strerror(errno));
    }
    ports.write(4, "ID;");
    EXPECT_EQ(radio.received(), "ID;");
}

// A device that hangs up (a USB cable pulled) and comes back under a new
// device node behind the same COM number is opened again without a call to
// open, with the rate, line and read mode it had, and the safe opening.
TEST_F(SerialPortTest, LostPortOpensAgainWhenItsDeviceIsBackWithItsSettings) {
    PtyRadio radio(5);
    ASSERT_EQ(ports.open(5, 4800), 1);
    ports.readReturnsAtOnce(5);
    ports.setLine(5, 8, 0, 2);
    const std::string oldDevice = radio.device;
    radio.hangUp();
    // Back before the port noticed: the old node is still held, so the new
    // one has another name.
    radio.plug();
    ASSERT_NE(radio.device, oldDevice);
    EXPECT_EQ(ports.bytesWaiting(5), 0);
    radio.setFlags(IXON | IXOFF, CRTSCTS);
    radio.send("stale;");
    settle();
    const auto replugged = Clock::now();
    bool back = false;
    while (!back && msSince(replugged) < 5000) {
        ports.write(5, "FA;");
        back = radio.received().find("FA;") != std::string::npos;
    }
    ASSERT_TRUE(back) << "the port was not opened again within 5 s of the device coming back";
    std::printf("info: writes reached the new device %lld ms after it appeared\n", msSince(replugged));

    const termios tio = radio.settings();
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B4800));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u) << "two stop bits, as set before the loss";
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    std::string buffer = "x";
    const auto start = Clock::now();
    EXPECT_EQ(ports.read(5, buffer, 255), 0) << "what waited on the new device was discarded";
    EXPECT_LT(msSince(start), 300) << "still reading at once, not after the 1275 ms of a timed read";
    radio.send("IF;");
    settle();
    EXPECT_EQ(ports.read(5, buffer, 255), 3);
    EXPECT_EQ(buffer, "IF;");
}

// Tries to open a lost port do not hammer the system: while the device is
// missing or refuses (here a plain file behind the link, which is no
// terminal), every call of the program in between fails at once, and an
// open is tried at most once a second.
TEST_F(SerialPortTest, LostPortIsTriedAtMostOnceASecond) {
    PtyRadio radio(7);
    ASSERT_EQ(ports.open(7, 38400), 1);
    radio.hangUp();
    const auto lost = Clock::now();
    EXPECT_EQ(ports.bytesWaiting(7), 0);
    ScratchDir::writeFile("not-a-tty", "");
    std::filesystem::remove("dosdevices/com7");
    std::filesystem::create_symlink(std::filesystem::absolute("not-a-tty"), "dosdevices/com7");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, "not-a-tty", IN_OPEN), 0);

    // Events are read as they come: inotify merges an event into an unread
    // identical one.
    int opens = 0;
    const auto countOpens = [&] {
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
            for (char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
    };
    std::string buffer;
    while (msSince(lost) < 2500) {
        EXPECT_EQ(ports.bytesWaiting(7), 0);
        countOpens();
        EXPECT_EQ(ports.read(7, buffer, 255), 0);
        countOpens();
        ports.write(7, "FA;");
        countOpens();
        ::poll(nullptr, 0, 5);
    }
    const long long elapsed = msSince(lost);
    ::close(watch);
    EXPECT_GE(opens, 1) << "the port was never tried again";
    EXPECT_LE(opens, elapsed / SerialPorts::kReopenMs)
        << "tried " << opens << " times in " << elapsed << " ms";
}

TEST_F(SerialPortTest, ClosingALostPortForgetsIt) {
    PtyRadio radio(8);
    ASSERT_EQ(ports.open(8, 38400), 1);
    radio.hangUp();
    EXPECT_EQ(ports.bytesWaiting(8), 0);
    ports.close(8);
    radio.plug();
    ::poll(nullptr, 0, SerialPorts::kReopenMs + 200);
    ports.write(8, "FA;");
    EXPECT_EQ(ports.bytesWaiting(8), 0);
    EXPECT_EQ(radio.received(), "") << "a closed port is not opened again";
    EXPECT_EQ(ports.open(8, 38400), 1) << "its number is free for open";
    ports.write(8, "FA;");
    EXPECT_EQ(radio.received(), "FA;");
}

// A far side that stops reading (a CAT program that hangs) costs one wait of
// the write stall time; then writes are dropped at once until it reads again.
TEST_F(SerialPortTest, WriteToAStalledFarSideWaitsOnceThenDropsUntilItReads) {
    PtyRadio radio(9);
    ASSERT_EQ(ports.open(9, 38400), 1);
    const std::string flood(256 * 1024, 'x');
    auto start = Clock::now();
    ports.write(9, flood);
    const long long firstWait = msSince(start);
    EXPECT_GE(firstWait, SerialPorts::kWriteStallMs - 50);
    std::printf("info: the first write to the stalled side took %lld ms\n", firstWait);
    start = Clock::now();
    ports.write(9, "FA;");
    ports.write(9, "BG;");
    EXPECT_LT(msSince(start), SerialPorts::kWriteStallMs / 2) << "later writes are dropped without waiting";

    const std::string got = radio.received();
    EXPECT_LT(got.size(), flood.size()) << "the rest of the flood was dropped";
    EXPECT_EQ(got.find_first_not_of('x'), std::string::npos) << "the writes while stalled were dropped";
    ports.write(9, "ID;");
    EXPECT_EQ(radio.received(), "ID;") << "once the far side has read, writes go through again";
}

}  // namespace
}  // namespace vorlin::posix
