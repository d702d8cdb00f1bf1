// Serial ports: COM devices opened as files, not shared, with the line and
// time-out settings the radio link relies on.
//
// Opening never keys the radio and never inherits another program's
// settings: DTR and RTS are held low, flow control is off, and input left on
// the line is discarded. A port whose device fails or goes away (a USB cable
// pulled) is remembered until it is closed: reads give nothing and writes
// are dropped, and about once a second the next call opens the same COM
// number again with the same settings.
//
// Devices are opened for overlapped calls: on a handle opened without, the
// system runs one call at a time, so a watch's WaitCommEvent on another
// thread would hold up every read and write until a byte came. Each read
// and write still ends before it returns, within the port's time-outs.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win32/win32_platform.h"

namespace vorlin::win32 {

namespace {

// How long a write may wait for a far side that takes no bytes before the
// rest is dropped; then the port counts as stalled (see comWrite).
constexpr DWORD kWriteStallMs = 2000;
// How long a write to a stalled port may take: long enough for a far side
// that reads again to take the bytes, short enough not to be felt.
constexpr DWORD kStalledWriteMs = 1;
// Shortest time between two tries to open a lost port again.
constexpr ULONGLONG kReopenMs = 1000;

COMMTIMEOUTS timeoutsFor(bool readsAtOnce, DWORD writeMs = kWriteStallMs) {
    COMMTIMEOUTS timeouts{};
    if (readsAtOnce) {
        timeouts.ReadIntervalTimeout = MAXDWORD;
    } else {
        // A read waits at most 1000 ms between two bytes and 5 ms per byte
        // asked for.
        timeouts.ReadIntervalTimeout = 1000;
        timeouts.ReadTotalTimeoutMultiplier = 5;
    }
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = writeMs;
    return timeouts;
}

// The line asked for, with DTR and RTS low (on many interfaces they key the
// transmitter or send CW) and no flow control whatever the port held
// before: a radio that does not drive CTS or DSR, or an XOFF among its
// bytes, must not stop the link. Errors do not abort later reads and writes.
void setSafeLine(DCB& line, const Win32Platform::ComPort& port) {
    line.BaudRate = static_cast<DWORD>(port.baudRate);
    line.ByteSize = static_cast<BYTE>(port.dataBits);
    line.Parity = static_cast<BYTE>(port.parity);
    line.StopBits = port.stopBitCode == 1 ? ONESTOPBIT : TWOSTOPBITS;
    line.fBinary = TRUE;
    line.fDtrControl = DTR_CONTROL_DISABLE;
    line.fRtsControl = RTS_CONTROL_DISABLE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDsrSensitivity = FALSE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fTXContinueOnXoff = TRUE;
    line.fNull = FALSE;
    line.fAbortOnError = FALSE;
}

bool applyLine(HANDLE h, const Win32Platform::ComPort& port) {
    DCB line{};
    line.DCBlength = sizeof(line);
    if (!GetCommState(h, &line)) {
        return false;
    }
    setSafeLine(line, port);
    const bool ok = SetCommState(h, &line) != 0;
    // Some drivers raise the lines on a change of settings whatever the DCB
    // says; lowering them again costs nothing.
    EscapeCommFunction(h, CLRDTR);
    EscapeCommFunction(h, CLRRTS);
    return ok;
}

// A failed call that says the device is gone or unusable, not that it had
// nothing to give: ERROR_ACCESS_DENIED, ERROR_BAD_COMMAND,
// ERROR_DEVICE_REMOVED, ERROR_OPERATION_ABORTED, ERROR_GEN_FAILURE and the
// like. A time-out is the only failure a working port gives.
bool portFailed(DWORD error) {
    return error != ERROR_SEM_TIMEOUT && error != WAIT_TIMEOUT && error != ERROR_TIMEOUT;
}

// Waits for the end of a read or write begun with `io` (started: what
// ReadFile or WriteFile returned); the port's time-outs bound it. False
// with the error in GetLastError when it failed; count holds the bytes
// moved, also when the time-out ended it.
bool finish(HANDLE h, OVERLAPPED& io, BOOL started, DWORD& count) {
    count = 0;
    if (!started && GetLastError() != ERROR_IO_PENDING) {
        return false;
    }
    return GetOverlappedResult(h, &io, &count, TRUE) != 0;
}

// One line on standard error for what the program cannot say otherwise (the
// debug log belongs to the panel).
void report(int port, const char* what) {
    std::fprintf(stderr, "COM%d %s\n", port, what);
    std::fflush(stderr);
}

}  // namespace

std::string comDeviceName(int port) {
    const std::string number = std::to_string(port);
    return port < 10 ? "COM" + number : "\\\\.\\COM" + number;
}

HANDLE Win32Platform::openComDevice(int port, const ComPort& settings) {
    // The name is looked up by the system at each open: a device plugged in
    // again may stand behind the same COM number as a new device.
    HANDLE h = CreateFileA(comDeviceName(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    COMMTIMEOUTS timeouts = timeoutsFor(settings.readsAtOnce);
    if (!SetCommTimeouts(h, &timeouts) || !applyLine(h, settings)) {
        // Refused settings (a rate the adapter cannot do): the port stays closed.
        CloseHandle(h);
        return nullptr;
    }
    // Bytes left on the line by an earlier program (or before a device was
    // lost) are not the radio's answer to what we send next.
    PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR);
    return h;
}

HANDLE Win32Platform::livePort(int port) {
    if (port < 1 || port > kMaxPorts) {
        return nullptr;
    }
    ComPort& slot = ports_[static_cast<std::size_t>(port)];
    if (!slot.inUse || slot.handle != nullptr) {
        return slot.handle;
    }
    const ULONGLONG now = GetTickCount64();
    if (now < slot.nextReopen) {
        return nullptr;
    }
    HANDLE h = openComDevice(port, slot);
    if (h == nullptr) {
        slot.nextReopen = now + kReopenMs;
        return nullptr;
    }
    {
        const std::lock_guard<std::mutex> lock(handlesMutex_);
        slot.handle = h;
        slot.opening = ++openings_;
    }
    slot.stalled = false;
    report(port, "is open again");
    return h;
}

void Win32Platform::closeDeviceLocked(ComPort& slot) {
    if (slot.handle == nullptr) {
        return;
    }
    if (slot.watched) {
        // Ends the watch's WaitCommEvent (with no events) on every system,
        // Wine's included, before the handle goes.
        SetCommMask(slot.handle, 0);
        slot.watched = false;
    }
    CloseHandle(slot.handle);
    slot.handle = nullptr;
}

void Win32Platform::losePort(int port) {
    ComPort& slot = ports_[static_cast<std::size_t>(port)];
    if (slot.handle != nullptr) {
        {
            const std::lock_guard<std::mutex> lock(handlesMutex_);
            closeDeviceLocked(slot);
        }
        report(port, "failed or its device went away; trying to open it again once a second");
    }
    slot.nextReopen = GetTickCount64() + kReopenMs;
}

HANDLE Win32Platform::comHandle(int port) const {
    if (port < 1 || port > kMaxPorts) {
        return nullptr;
    }
    return ports_[static_cast<std::size_t>(port)].handle;
}

int Win32Platform::comOpen(int port, int baudRate) {
    if (port < 1 || port > kMaxPorts || ports_[static_cast<std::size_t>(port)].inUse || baudRate <= 0) {
        return 0;
    }
    ComPort settings;
    settings.baudRate = baudRate;
    settings.ioDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (settings.ioDone == nullptr) {
        return 0;
    }
    settings.handle = openComDevice(port, settings);
    if (settings.handle == nullptr) {
        CloseHandle(settings.ioDone);
        return 0;
    }
    settings.inUse = true;
    const std::lock_guard<std::mutex> lock(handlesMutex_);
    settings.opening = ++openings_;
    ports_[static_cast<std::size_t>(port)] = settings;
    return 1;
}

void Win32Platform::comReadReturnsAtOnce(int port) {
    if (port < 1 || port > kMaxPorts || !ports_[static_cast<std::size_t>(port)].inUse) {
        return;
    }
    ComPort& slot = ports_[static_cast<std::size_t>(port)];
    slot.readsAtOnce = true;
    if (slot.handle != nullptr) {
        COMMTIMEOUTS timeouts = timeoutsFor(true);
        SetCommTimeouts(slot.handle, &timeouts);
    }
}

void Win32Platform::comSetLine(int port, int dataBits, int parity, int stopBitCode) {
    if (port < 1 || port > kMaxPorts || !ports_[static_cast<std::size_t>(port)].inUse) {
        return;
    }
    // Kept for opening the port again after its device was lost.
    ComPort& slot = ports_[static_cast<std::size_t>(port)];
    slot.dataBits = dataBits;
    slot.parity = parity;
    slot.stopBitCode = stopBitCode;
    if (slot.handle != nullptr) {
        applyLine(slot.handle, slot);
    }
}

long Win32Platform::queuedBytes(int port, HANDLE h) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(h, &errors, &status)) {
        if (portFailed(GetLastError())) {
            losePort(port);
        }
        return -1;
    }
    return static_cast<long>(std::min<DWORD>(status.cbInQue, 0x7FFFFFFF));
}

int Win32Platform::comBytesWaiting(int port) {
    HANDLE h = livePort(port);
    if (h == nullptr) {
        return 0;
    }
    return static_cast<int>(std::max(queuedBytes(port, h), 0L));
}

int Win32Platform::comRead(int port, std::string& buffer, int maximum) {
    HANDLE h = livePort(port);
    if (h == nullptr) {
        return 0;
    }
    buffer.clear();
    if (maximum <= 0) {
        return 0;
    }
    const ComPort& slot = ports_[static_cast<std::size_t>(port)];
    DWORD wanted = static_cast<DWORD>(maximum);
    if (slot.readsAtOnce) {
        // Only what has arrived is asked for: on Wine an overlapped read
        // that finds nothing never ends, whatever the time-outs say.
        const long queued = queuedBytes(port, h);
        if (queued <= 0) {
            return 0;
        }
        wanted = std::min(wanted, static_cast<DWORD>(queued));
    }
    std::vector<char> bytes(wanted);
    OVERLAPPED io{};
    io.hEvent = slot.ioDone;
    DWORD count = 0;
    const BOOL started = ReadFile(h, bytes.data(), wanted, nullptr, &io);
    if (!finish(h, io, started, count) && portFailed(GetLastError())) {
        losePort(port);
        return 0;
    }
    buffer.assign(bytes.data(), count);
    return static_cast<int>(count);
}

void Win32Platform::comWrite(int port, std::string_view bytes) {
    HANDLE h = livePort(port);
    if (h == nullptr || bytes.empty()) {
        return;
    }
    ComPort& slot = ports_[static_cast<std::size_t>(port)];
    const bool wasStalled = slot.stalled;
    if (wasStalled) {
        // Until the far side takes bytes again, a write is dropped at once: not
        // tried while bytes still wait in the output queue, and otherwise tried
        // with a write time-out too short to be felt (some drivers, Wine's
        // among them, count no output queue at all).
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(h, &errors, &status)) {
            if (portFailed(GetLastError())) {
                losePort(port);
            }
            return;
        }
        if (status.cbOutQue > 0) {
            return;
        }
        COMMTIMEOUTS quick = timeoutsFor(slot.readsAtOnce, kStalledWriteMs);
        SetCommTimeouts(h, &quick);
    }
    OVERLAPPED io{};
    io.hEvent = slot.ioDone;
    DWORD written = 0;
    const BOOL started = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &io);
    const bool failed = !finish(h, io, started, written) && portFailed(GetLastError());
    if (wasStalled) {
        COMMTIMEOUTS usual = timeoutsFor(slot.readsAtOnce);
        SetCommTimeouts(h, &usual);
    }
    if (failed) {
        losePort(port);
        return;
    }
    // The write time-out ran out: the rest is dropped, and later writes are
    // dropped at once until the far side takes bytes again.
    slot.stalled = written < bytes.size();
    if (slot.stalled && !wasStalled) {
        report(port, "takes no bytes; writes are dropped until it does");
    }
}

void Win32Platform::comClose(int port) {
    if (port < 1 || port > kMaxPorts) {
        return;
    }
    ComPort& slot = ports_[static_cast<std::size_t>(port)];
    const std::lock_guard<std::mutex> lock(handlesMutex_);
    closeDeviceLocked(slot);
    if (slot.ioDone != nullptr) {
        CloseHandle(slot.ioDone);
    }
    slot = ComPort{};
}

std::unique_ptr<PortWatch> Win32Platform::makePortWatch() {
    auto watch = std::make_unique<Win32PortWatch>(*this);
    if (!watch->usable()) {
        return nullptr;
    }
    return watch;
}

}  // namespace vorlin::win32
