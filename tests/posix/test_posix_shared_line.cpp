// The shared line with its link thread on real serial ports (pseudo-
// terminals): another program's commands are answered while the panel's
// thread is busy elsewhere (speaking a phrase), and each side reads only the
// answers to its own queries. Run under ThreadSanitizer by the test command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "fake/fake_platform.h"
#include "link/shared_line.h"
#include "platform/posix/port_watch.h"
#include "platform/posix/serial_ports.h"
#include "scratch_dir.h"

namespace vorlin::posix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRadio = 1;
constexpr int kOther = 2;

// The fake platform for everything but the serial ports, which are real.
class SerialPlatform : public vorlin::testing::FakePlatform {
public:
    int comOpen(int port, int baudRate) override { return ports.open(port, baudRate); }
    void comReadReturnsAtOnce(int port) override { ports.readReturnsAtOnce(port); }
    void comSetLine(int port, int dataBits, int parity, int stopBitCode) override {
        ports.setLine(port, dataBits, parity, stopBitCode);
    }
    int comBytesWaiting(int port) override { return ports.bytesWaiting(port); }
    int comRead(int port, std::string& buffer, int maximum) override {
        return ports.read(port, buffer, maximum);
    }
    void comWrite(int port, std::string_view bytes) override { ports.write(port, bytes); }
    void comClose(int port) override { ports.close(port); }
    std::unique_ptr<PortWatch> makePortWatch() override { return std::make_unique<PosixPortWatch>(ports); }

    SerialPorts ports;
};

// A pseudo-terminal behind dosdevices/comN; the test holds its far side.
struct Pty {
    int far = -1;
    explicit Pty(int port) {
        int near = -1;
        char name[128];
        EXPECT_EQ(::openpty(&far, &near, name, nullptr, nullptr), 0);
        termios tio{};
        ::tcgetattr(near, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(near, TCSANOW, &tio);
        ::close(near);
        std::filesystem::create_directories("dosdevices");
        std::filesystem::create_symlink(name, "dosdevices/com" + std::to_string(port));
    }
    ~Pty() { ::close(far); }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(far, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What arrives until it holds `until` or the time is up.
    std::string receiveUntil(const std::string& until, int withinMs) const {
        std::string all;
        const auto end = Clock::now() + std::chrono::milliseconds(withinMs);
        while (all.find(until) == std::string::npos && Clock::now() < end) {
            pollfd p{far, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN) != 0) {
                char chunk[256];
                const ssize_t got = ::read(far, chunk, sizeof chunk);
                if (got > 0) {
                    all.append(chunk, static_cast<std::size_t>(got));
                }
            }
        }
        return all;
    }
};

// The radio: answers each query from its table at once, on a thread.
struct Radio {
    Pty pty{kRadio};
    std::map<std::string, std::string> answers;  // set before start()
    std::atomic<bool> silent{false};
    std::atomic<bool> stop{false};
    std::thread thread;

    void start() {
        thread = std::thread([this] {
            std::string line;
            while (!stop) {
                pollfd p{pty.far, POLLIN, 0};
                if (::poll(&p, 1, 10) <= 0) {
                    continue;
                }
                char chunk[256];
                const ssize_t got = ::read(pty.far, chunk, sizeof chunk);
                for (ssize_t i = 0; i < got; ++i) {
                    line += chunk[i];
                    if (chunk[i] == ';') {
                        if (auto it = answers.find(line); it != answers.end() && !silent) {
                            pty.send(it->second);
                        }
                        line.clear();
                    }
                }
            }
        });
    }
    ~Radio() {
        stop = true;
        if (thread.joinable()) {
            thread.join();
        }
    }
};

struct SharedLineTest : ::testing::Test {
    testing::ScratchDir dir;
    Radio radio;
    Pty other{kOther};
    SerialPlatform platform;
    SharedLine line{platform};

    void SetUp() override {
        radio.answers = {{"FA;", "FA00014074000;"}, {"ID;", "ID017;"}, {"BG;", "BG05;"}};
        radio.start();
        ASSERT_EQ(line.comOpen(kRadio, 38400), 1);
        ASSERT_EQ(line.comOpen(kOther, 38400), 1);
        // As the panel opens both.
        line.comReadReturnsAtOnce(kRadio);
        line.comReadReturnsAtOnce(kOther);
        line.share(kRadio, kOther);
    }
    // The panel's read of what waits for it, within a time.
    std::string panelReads(int withinMs) {
        std::string all;
        const auto end = Clock::now() + std::chrono::milliseconds(withinMs);
        while (all.empty() && Clock::now() < end) {
            if (line.comBytesWaiting(kRadio) > 0) {
                line.comRead(kRadio, all, 255);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return all;
    }
};

// The panel's thread asks for the frequency and then speaks for a long
// phrase without looking at the line: the other program's query meanwhile
// is answered by the link thread alone, and the panel's answer waits for it.
TEST_F(SharedLineTest, TheOtherProgramIsAnsweredWhileThePanelSpeaks) {
    line.comWrite(kRadio, "FA;");
    const auto phraseEnds = Clock::now() + std::chrono::milliseconds(3000);
    other.send("ID;");
    const std::string got = other.receiveUntil("ID017;", 2500);
    EXPECT_EQ(got, "ID017;");
    EXPECT_LT(Clock::now(), phraseEnds) << "answered only after the phrase";
    std::this_thread::sleep_until(phraseEnds);
    EXPECT_EQ(panelReads(1000), "FA00014074000;");
}

// Both ask for the same thing at once; each gets its own answer.
TEST_F(SharedLineTest, SameQueriesFromBothSidesEachGetOneAnswer) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        line.comWrite(kRadio, "FA;");
        other.send("FA;BG;");
        EXPECT_EQ(other.receiveUntil("BG05;", 2000), "FA00014074000;BG05;");
        EXPECT_EQ(panelReads(1000), "FA00014074000;");
        EXPECT_EQ(line.comBytesWaiting(kRadio), 0);
    }
}

TEST_F(SharedLineTest, StopsPromptlyWhileTheOtherProgramWaitsForAnAnswer) {
    radio.silent = true;  // a radio that no longer answers
    other.send("IF;");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto before = Clock::now();
    line.stopSharing();
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(1000));
    EXPECT_FALSE(line.sharing());
}

}  // namespace
}  // namespace vorlin::posix
