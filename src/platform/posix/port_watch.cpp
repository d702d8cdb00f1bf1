/*
 * Blocks a thread in poll until a serial device has input, a wake arrives or the time is up.
 * watch() takes a snapshot of the ports that later wait() calls use, so a port found ready makes
 * them return at once until watch() is called again.
 */
#include "platform/posix/port_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/own_threads.h"

namespace vorlin::posix {

PosixPortWatch::PosixPortWatch(SerialPorts& ports) : ports_(ports) {
    int ends[2];
    // Non-blocking ends let the drain loop in wait() stop at an empty pipe and keep wake() from
    // blocking on a full one.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = ends[0];
        wakeWrite_ = ends[1];
    }
}

PosixPortWatch::~PosixPortWatch() {
    if (wakeRead_ >= 0) {
        ::close(wakeRead_);
        ::close(wakeWrite_);
    }
}

void PosixPortWatch::watch(const std::vector<int>& ports) {
    devices_.clear();
    ready_ = false;
    missing_ = false;
    for (const int port : ports) {
        const SerialPorts::WatchPoint point = ports_.watchPointOf(port);
        ready_ = ready_ || point.ready;
        if (point.fd < 0) {
            missing_ = true;
        } else {
            devices_.push_back({point.fd, POLLIN, 0});
        }
    }
}

void PosixPortWatch::wait(int timeoutMs) {
    if (ready_) {
        return;
    }
    int limit = timeoutMs;
    if (missing_ || wakeRead_ < 0) {
        // A lost device is opened again by the next serial call; without a
        // pipe a wake is seen at the latest then too.
        limit = limit < 0 ? kLostPortRetryMs : std::min(limit, kLostPortRetryMs);
    }
    // The pipe goes last into a copy, so all.back() finds it and devices_ doesn't grow with each
    // wait.
    std::vector<pollfd> all = devices_;
    if (wakeRead_ >= 0) {
        all.push_back({wakeRead_, POLLIN, 0});
    }
    int got;
    do {
        got = ::poll(all.data(), all.size(), limit);
    } while (got < 0 && errno == EINTR);
    if (wakeRead_ >= 0 && got > 0 && (all.back().revents & POLLIN) != 0) {
        char drained[64];
        // Wakes merge: 100 pending bytes are read as 64 and 36, and end one wait.
        while (::read(wakeRead_, drained, sizeof drained) > 0) {
        }
    }
}

void PosixPortWatch::wake() {
    if (wakeWrite_ >= 0) {
        const char one = 1;
        // A full pipe already holds a wake.
        [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &one, 1);
    }
}

}  // namespace vorlin::posix

namespace vorlin::posix {

std::thread PosixPortWatch::startWaiter(std::function<void()> body) {
    return startOwnThread(std::move(body));
}

}  // namespace vorlin::posix
