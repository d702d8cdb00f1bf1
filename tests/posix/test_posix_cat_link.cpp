#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/posix/cat_link.h"
#include "platform/posix/serial_ports.h"
#include "scratch_dir.h"

namespace vorlin::posix {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

struct CatLinkTest : ::testing::Test {
    ScratchDir dir;
    ~CatLinkTest() override { catLink().stop(); }
};

// A CAT program on the far side: opens the link as it would a radio's port.
struct CatProgram {
    int fd = -1;
    explicit CatProgram(const std::string& path) {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        EXPECT_GE(fd, 0) << path;
    }
    ~CatProgram() { close(); }
    void close() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the panel wrote, once it has come (or empty after two seconds).
    std::string receive(std::size_t count) const {
        std::string all;
        pollfd p{fd, POLLIN, 0};
        while (all.size() < count && ::poll(&p, 1, 2000) > 0 && (p.revents & POLLIN) != 0) {
            char chunk[256];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            all.append(chunk, static_cast<std::size_t>(got));
        }
        return all;
    }
};

// What the panel's port has received, once `count` bytes have come.
std::string receiveOnPort(SerialPorts& ports, std::size_t count) {
    std::string all;
    for (int tries = 0; tries < 200 && all.size() < count; ++tries) {
        if (ports.bytesWaiting(kCatLinkPort) > 0) {
            std::string chunk;
            ports.read(kCatLinkPort, chunk, 255);
            all += chunk;
        } else {
            ::poll(nullptr, 0, 10);
        }
    }
    return all;
}

TEST_F(CatLinkTest, WhatStandsAtThePathDecidesWhetherTheLinkIsMade) {
    struct Row {
        const char* name;
        void (*before)();
        bool made;
    } rows[] = {
        {"nothing there", [] {}, true},
        {"a link left by a panel that was killed", [] { fs::create_symlink("/dev/pts/nonexistent", "cat"); },
         true},
        {"a link to another file", [] { fs::create_symlink("/dev/null", "cat"); }, true},
        {"a file of the user's", [] { ScratchDir::writeFile("cat", "notes"); }, false},
        {"a folder", [] { fs::create_directory("cat"); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove_all("cat");
        r.before();
        const auto before = fs::symlink_status("cat").type();
        EXPECT_EQ(catLink().start("cat"), r.made);
        EXPECT_EQ(catLink().port(), kCatLinkPort);
        if (r.made) {
            ASSERT_TRUE(fs::is_symlink("cat"));
            EXPECT_EQ(fs::read_symlink("cat").string(), catLink().farDevice());
            EXPECT_EQ(catLink().farDevice().rfind("/dev/pts/", 0), 0U);
            // No other user may write into it (write(1) to the group tty).
            const auto mode = fs::status(catLink().farDevice()).permissions();
            EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
        } else {
            EXPECT_EQ(fs::symlink_status("cat").type(), before);
            EXPECT_NE(catLink().error().find("not a symbolic link"), std::string::npos) << catLink().error();
            SerialPorts ports;
            EXPECT_EQ(ports.open(kCatLinkPort, 38400), 0);
        }
        catLink().stop();
        if (r.made) {
            EXPECT_FALSE(fs::exists(fs::symlink_status("cat")));
        }
    }
}

TEST_F(CatLinkTest, TheLinkOfAnotherProgramIsNotRemovedAtTheEnd) {
    ASSERT_TRUE(catLink().start("cat"));
    // Another panel took the path over meanwhile.
    fs::remove("cat");
    fs::create_symlink("/dev/pts/elsewhere", "cat");
    catLink().stop();
    ASSERT_TRUE(fs::is_symlink("cat"));
    EXPECT_EQ(fs::read_symlink("cat").string(), "/dev/pts/elsewhere");
}

TEST_F(CatLinkTest, CommandsAndAnswersPassAndTheCatProgramMayCloseAndOpenAgain) {
    ASSERT_TRUE(catLink().start("cat"));
    SerialPorts ports;
    ASSERT_EQ(ports.open(kCatLinkPort, 38400), 1);
    ports.readReturnsAtOnce(kCatLinkPort);
    ports.setLine(kCatLinkPort, 8, 0, 2);

    {
        CatProgram logger("cat");
        logger.send("FA;");
        EXPECT_EQ(receiveOnPort(ports, 3), "FA;");
        ports.write(kCatLinkPort, "FA00014074000;");
        EXPECT_EQ(logger.receive(14), "FA00014074000;");
    }
    // The program has closed the port. The panel's side must not count as
    // hung up: a lost port drops what is written to it.
    EXPECT_EQ(ports.bytesWaiting(kCatLinkPort), 0);
    CatProgram again("cat");
    ports.write(kCatLinkPort, "ID017;");
    EXPECT_EQ(again.receive(6), "ID017;");
    again.send("MD;");
    EXPECT_EQ(receiveOnPort(ports, 3), "MD;");

    // Closing the port in the panel and opening it again (as start-up does)
    // keeps the same pair.
    ports.close(kCatLinkPort);
    ASSERT_EQ(ports.open(kCatLinkPort, 38400), 1);
    ports.readReturnsAtOnce(kCatLinkPort);
    again.send("IF;");
    EXPECT_EQ(receiveOnPort(ports, 3), "IF;");
}

TEST_F(CatLinkTest, OpensWhileAnotherProgramLocksItsOwnPseudoTerminal) {
    // Another panel's pass-through pair, or any program's pseudo-terminal,
    // holding a lock on its near side (all of them are the file /dev/ptmx).
    const int other = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(catLink().start("cat"));
    SerialPorts ports;
    EXPECT_EQ(ports.open(kCatLinkPort, 38400), 1);
    ::close(other);
}

TEST_F(CatLinkTest, TheFarSideIsRawSoCommandsAreNotEchoedOrChanged) {
    ASSERT_TRUE(catLink().start("cat"));
    CatProgram logger("cat");
    termios tio{};
    ASSERT_EQ(::tcgetattr(logger.fd, &tio), 0);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON), 0U);
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON), 0U);
    EXPECT_EQ(tio.c_oflag & OPOST, 0U);
}

TEST_F(CatLinkTest, WithoutALinkThePortIsAnOrdinaryNumber) {
    EXPECT_EQ(catLinkDevicePath(kCatLinkPort), "");
    ASSERT_TRUE(catLink().start("cat"));
    EXPECT_NE(SerialPorts::devicePathFor(kCatLinkPort), "");
    EXPECT_EQ(catLinkDevicePath(kCatLinkPort - 1), "");
    catLink().stop();
    EXPECT_EQ(SerialPorts::devicePathFor(kCatLinkPort), "");
}

}  // namespace
}  // namespace vorlin::posix
