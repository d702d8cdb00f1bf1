#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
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
struct PtyRadio {
    int master = -1;
    std::string device;
    PtyRadio(int port) {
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
        std::filesystem::create_directories("dosdevices");
        std::filesystem::create_symlink(device, "dosdevices/com" + std::to_string(port));
    }
    ~PtyRadio() { hangUp(); }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string received() const {
        std::string all;
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN) != 0) {
            char chunk[256];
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
    // The port now counts as closed: nothing waits, reads return nothing at
    // once, and its slot is free.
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

}  // namespace
}  // namespace vorlin::posix
