// The watch for bytes on serial ports (see Win32PortWatch in
// win32_platform.h), used by the link thread while the window's thread goes
// on reading and writing the radio's port.
#include <algorithm>
#include <chrono>

#include "platform/win32/win32_platform.h"

namespace vorlin::win32 {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLostPortRetry{PortWatch::kLostPortRetryMs};

}  // namespace

Win32PortWatch::EventWait::EventWait() {
    io.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

Win32PortWatch::EventWait::~EventWait() {
    if (io.hEvent != nullptr) {
        CloseHandle(io.hEvent);
    }
}

Win32PortWatch::Win32PortWatch(Win32Platform& platform)
    : platform_(platform), wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

Win32PortWatch::~Win32PortWatch() {
    {
        const std::lock_guard<std::mutex> lock(platform_.handlesMutex_);
        for (Watched& w : watched_) {
            releaseLocked(w, true);
        }
        watched_.clear();
    }
    // The driver writes into a wait until it has ended it: each is freed
    // only once ended, and left to the end of the process when it does not
    // end in time.
    const ULONGLONG giveUpAt = GetTickCount64() + kReleaseWaitMs;
    for (std::unique_ptr<EventWait>& e : ending_) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < giveUpAt ? static_cast<DWORD>(giveUpAt - now) : 0;
        if (e->io.hEvent == nullptr || WaitForSingleObject(e->io.hEvent, left) != WAIT_OBJECT_0) {
            static_cast<void>(e.release());
        }
    }
    ending_.clear();
    if (wake_ != nullptr) {
        CloseHandle(wake_);
    }
}

void Win32PortWatch::watch(const std::vector<int>& ports) {
    std::vector<int> wanted;
    for (int port : ports) {
        if (port >= 1 && port <= kMaxPorts && wanted.size() < kMostPorts &&
            std::find(wanted.begin(), wanted.end(), port) == wanted.end()) {
            wanted.push_back(port);
        }
    }
    const std::lock_guard<std::mutex> lock(platform_.handlesMutex_);
    std::vector<Watched> kept;
    for (Watched& w : watched_) {
        if (std::find(wanted.begin(), wanted.end(), w.port) != wanted.end()) {
            kept.push_back(std::move(w));
        } else {
            releaseLocked(w, true);
        }
    }
    for (int port : wanted) {
        const bool known =
            std::any_of(kept.begin(), kept.end(), [port](const Watched& w) { return w.port == port; });
        if (!known) {
            Watched w;
            w.port = port;
            kept.push_back(std::move(w));
        }
    }
    watched_ = std::move(kept);
    forgetEndedLocked();
}

void Win32PortWatch::wake() {
    SetEvent(wake_);
}

int Win32PortWatch::portsLookedAt() {
    const std::lock_guard<std::mutex> lock(platform_.handlesMutex_);
    return static_cast<int>(
        std::count_if(watched_.begin(), watched_.end(), [](const Watched& w) { return w.looked; }));
}

void Win32PortWatch::wait(int timeoutMs) {
    const auto start = SteadyClock::now();
    for (;;) {
        Look look;
        look.objects.push_back(wake_);
        if (timeoutMs >= 0) {
            look.ends = true;
            look.endBy = start + std::chrono::milliseconds(timeoutMs);
        }
        {
            const std::lock_guard<std::mutex> lock(platform_.handlesMutex_);
            lookLocked(look, start);
        }
        if (look.ready) {
            return;
        }
        const auto now = SteadyClock::now();
        if (look.ends && now >= look.endBy) {
            return;
        }
        DWORD limit = INFINITE;
        if (look.ends) {
            // Rounded up, so that the wait never ends before its time.
            limit =
                static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(look.endBy - now).count());
        }
        if (look.looksAgain) {
            const bool busy = now - bytesSeenAt_ < std::chrono::milliseconds(kBusyMs);
            limit = std::min(limit, busy ? kLookBusyMs : kLookQuietMs);
        }
        const DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(look.objects.size()),
                                                  look.objects.data(), FALSE, limit);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) {
            return;
        }
        // A wait for events ended, or a port is to be looked at again: the
        // next look tells whether bytes wait; when none do the wait goes on.
    }
}

void Win32PortWatch::lookLocked(Look& look, SteadyClock::time_point waitStart) {
    forgetEndedLocked();
    const auto now = SteadyClock::now();
    const auto endNoLaterThan = [&look](SteadyClock::time_point t) {
        look.endBy = look.ends ? std::min(look.endBy, t) : t;
        look.ends = true;
    };
    for (Watched& w : watched_) {
        Win32Platform::ComPort& slot = platform_.ports_[static_cast<std::size_t>(w.port)];
        if (w.opening != 0 && (slot.handle == nullptr || slot.opening != w.opening)) {
            // Closed, lost or opened again by the platform since.
            releaseLocked(w, false);
        }
        if (!slot.inUse) {
            continue;  // not open: nothing will come
        }
        if (slot.handle == nullptr) {
            // Lost: the caller's next call on the port opens it again when
            // its time has come.
            endNoLaterThan(waitStart + kLostPortRetry);
            continue;
        }
        if (w.opening == 0) {
            attachLocked(w, slot);
        }
        EventWait* e = w.events.get();
        if (e->pending && e->ended()) {
            e->pending = false;
            DWORD size = 0;
            const bool ok = GetOverlappedResult(w.handle, &e->io, &size, FALSE) != 0;
            const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
            if ((ok && e->events == 0) || error == ERROR_OPERATION_ABORTED) {
                // Ended without an event, and not by us: the driver cannot
                // wait for them on this device.
                w.looked = true;
                cannotWait_[w.port] = w.opening;
            } else if (!ok) {
                look.ready = true;  // the device failed: the caller finds out
                w.failedUntil = now + kLostPortRetry;
            }
        }
        if (now < w.failedUntil) {
            endNoLaterThan(w.failedUntil);
            continue;
        }
        if (!w.looked && !e->pending) {
            ResetEvent(e->io.hEvent);
            e->events = 0;
            if (WaitCommEvent(w.handle, &e->events, &e->io)) {
                // An event at once; the bytes are counted below.
                if (e->events == 0) {
                    w.looked = true;
                    cannotWait_[w.port] = w.opening;
                }
            } else if (GetLastError() == ERROR_IO_PENDING) {
                e->pending = true;
            } else {
                look.ready = true;
                w.failedUntil = now + kLostPortRetry;
                continue;
            }
        }
        if (e->pending) {
            look.objects.push_back(e->io.hEvent);
        }
        if (w.looked) {
            look.looksAgain = true;
        }
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(w.handle, &errors, &status)) {
            look.ready = true;
            w.failedUntil = now + kLostPortRetry;
        } else if (status.cbInQue > 0) {
            look.ready = true;
            bytesSeenAt_ = now;
        }
    }
}

void Win32PortWatch::attachLocked(Watched& w, Win32Platform::ComPort& slot) {
    w.opening = slot.opening;
    w.handle = slot.handle;
    w.looked = false;
    w.failedUntil = {};
    w.events = std::make_unique<EventWait>();
    const auto known = cannotWait_.find(w.port);
    if (known != cannotWait_.end() && known->second == slot.opening) {
        w.looked = true;
        return;
    }
    slot.watched = true;
    if (w.events->io.hEvent == nullptr || !SetCommMask(w.handle, EV_RXCHAR)) {
        w.looked = true;
        cannotWait_[w.port] = w.opening;
    }
}

void Win32PortWatch::releaseLocked(Watched& w, bool handleValid) {
    if (w.opening == 0) {
        return;
    }
    Win32Platform::ComPort& slot = platform_.ports_[static_cast<std::size_t>(w.port)];
    const bool stillOpen = handleValid && slot.handle == w.handle && slot.opening == w.opening;
    if (stillOpen && slot.watched) {
        // A new mask ends a pending WaitCommEvent on every system; the
        // cancel is for a driver that would not.
        SetCommMask(w.handle, 0);
        if (w.events->pending) {
            CancelIoEx(w.handle, &w.events->io);
        }
        slot.watched = false;
    }
    // Otherwise the platform has closed the handle, which ended the wait.
    if (w.events->pending && !w.events->ended()) {
        ending_.push_back(std::move(w.events));
    }
    w.events.reset();
    w.opening = 0;
    w.handle = nullptr;
    w.looked = false;
    w.failedUntil = {};
}

void Win32PortWatch::forgetEndedLocked() {
    ending_.erase(std::remove_if(ending_.begin(), ending_.end(),
                                 [](const std::unique_ptr<EventWait>& e) { return e->ended(); }),
                  ending_.end());
}

}  // namespace vorlin::win32
