#pragma once
// The program's own threads beside the event loop: speech-dispatcher's and
// BrlAPI's workers, and the threads their libraries and SDL start.
#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace vorlin::posix {

// While it lives, SIGINT and SIGTERM are blocked in the calling thread, and
// so in every thread started from it meanwhile, which keeps the mask for
// its life: a close request is handled by the main thread, whose event loop
// acts on it, never by a worker that may be waiting on a service.
class CloseSignalsBlocked {
public:
    CloseSignalsBlocked() {
        sigset_t closeSignals;
        sigemptyset(&closeSignals);
        sigaddset(&closeSignals, SIGINT);
        sigaddset(&closeSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &closeSignals, &previous_);
    }
    ~CloseSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    CloseSignalsBlocked(const CloseSignalsBlocked&) = delete;
    CloseSignalsBlocked& operator=(const CloseSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

// A thread of the program's own, with SIGINT and SIGTERM blocked; threads it
// starts (libspeechd's event thread) inherit the mask.
template <typename Function>
std::thread startOwnThread(Function&& function) {
    const CloseSignalsBlocked blocked;
    return std::thread(std::forward<Function>(function));
}

// A service that goes away must not end the program: writing to its closed
// socket then fails instead of raising SIGPIPE. Set at start-up, whatever
// the options, and by each service's opener.
inline void ignoreBrokenPipes() {
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace vorlin::posix
