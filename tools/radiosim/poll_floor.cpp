// poll_floor: the least a 50 ms poll of the radio can cost on this machine.
// A bare loop that does what the panel's timer tick does on the line and
// nothing else: sleep to the next 50 ms tick, read the answer to the query of
// the tick before (it came meanwhile), write the next frequency query. One
// wake-up a tick, as the panel's; waiting for each answer within its tick
// would cost a second wake-up and make the floor higher than it is. The
// benchmark runs it beside the panel against a simulated radio of its own
// and gives the panel's idle cost as a multiple of this.
//
//   poll_floor PORT SECONDS
//
// It prints the ticks made, the answers read whole (";"-ended) and the
// processor time used (user and system, in seconds).
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long kTickNs = 50L * 1000 * 1000;

// The port as the panel opens it: raw, 38400 baud, no waiting reads.
int openPort(const char* path) {
    int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B38400);
        cfsetospeed(&t, B38400);
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

void addNs(timespec& t, long ns) {
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1000L * 1000 * 1000) {
        t.tv_nsec -= 1000L * 1000 * 1000;
        ++t.tv_sec;
    }
}

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: poll_floor PORT SECONDS\n");
        return 2;
    }
    const int fd = openPort(argv[1]);
    if (fd < 0) {
        std::fprintf(stderr, "poll_floor: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const long ticks = std::atol(argv[2]) * 20;
    static const char kQuery[] = "FA;";
    long answered = 0;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long tick = 0; tick < ticks; ++tick) {
        addNs(next, kTickNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        // The answer to the last query ("FA00014074000;"), already waiting.
        char buffer[256];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                answered += buffer[i] == ';' ? 1 : 0;
            }
        }
        if (tick + 1 < ticks) {
            const ssize_t written = ::write(fd, kQuery, sizeof kQuery - 1);
            (void)written;  // a full line drops the query, as the panel's poll would
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld %ld %.3f\n", ticks - 1, answered, seconds(usage.ru_utime) + seconds(usage.ru_stime));
    ::close(fd);
    return 0;
}
