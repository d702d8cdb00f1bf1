// Serial ports: COM devices opened as files, not shared, with the line and
// time-out settings the radio link relies on.
#include <algorithm>
#include <vector>

#include "platform/win32/win32_platform.h"

namespace vorlin::win32 {

std::string comDeviceName(int port) {
    const std::string number = std::to_string(port);
    return port < 10 ? "COM" + number : "\\\\.\\COM" + number;
}

HANDLE Win32Platform::openPort(int port) const {
    if (port < 1 || port > kMaxPorts) {
        return nullptr;
    }
    return ports_[static_cast<std::size_t>(port)];
}

int Win32Platform::comOpen(int port, int baudRate) {
    if (port < 1 || port > kMaxPorts || ports_[static_cast<std::size_t>(port)] != nullptr) {
        return 0;
    }
    HANDLE h = CreateFileA(comDeviceName(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return 0;
    }
    // A read waits at most 1000 ms between two bytes and 5 ms per byte asked
    // for; writes wait until all bytes are sent.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 1000;
    timeouts.ReadTotalTimeoutMultiplier = 5;
    timeouts.ReadTotalTimeoutConstant = 0;
    DCB line{};
    line.DCBlength = sizeof(line);
    bool ok = SetCommTimeouts(h, &timeouts) && GetCommState(h, &line);
    if (ok) {
        line.BaudRate = static_cast<DWORD>(baudRate);
        line.ByteSize = 8;
        line.Parity = NOPARITY;
        line.StopBits = ONESTOPBIT;
        ok = SetCommState(h, &line);
    }
    if (!ok) {
        // Refused settings (a rate the adapter cannot do): the port stays closed.
        CloseHandle(h);
        return 0;
    }
    ports_[static_cast<std::size_t>(port)] = h;
    return 1;
}

void Win32Platform::comReadReturnsAtOnce(int port) {
    HANDLE h = openPort(port);
    if (h == nullptr) {
        return;
    }
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    SetCommTimeouts(h, &timeouts);
}

void Win32Platform::comSetLine(int port, int dataBits, int parity, int stopBitCode) {
    HANDLE h = openPort(port);
    if (h == nullptr) {
        return;
    }
    DCB line{};
    line.DCBlength = sizeof(line);
    if (!GetCommState(h, &line)) {
        return;
    }
    line.ByteSize = static_cast<BYTE>(dataBits);
    line.Parity = static_cast<BYTE>(parity);
    line.StopBits = stopBitCode == 1 ? ONESTOPBIT : TWOSTOPBITS;
    SetCommState(h, &line);
}

int Win32Platform::comBytesWaiting(int port) {
    HANDLE h = openPort(port);
    if (h == nullptr) {
        return 0;
    }
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(h, &errors, &status)) {
        return 0;
    }
    return static_cast<int>(std::min<DWORD>(status.cbInQue, 0x7FFFFFFF));
}

int Win32Platform::comRead(int port, std::string& buffer, int maximum) {
    HANDLE h = openPort(port);
    if (h == nullptr) {
        return 0;
    }
    buffer.clear();
    if (maximum <= 0) {
        return 0;
    }
    std::vector<char> bytes(static_cast<std::size_t>(maximum));
    DWORD count = 0;
    if (!ReadFile(h, bytes.data(), static_cast<DWORD>(maximum), &count, nullptr)) {
        return 0;
    }
    buffer.assign(bytes.data(), count);
    return static_cast<int>(count);
}

void Win32Platform::comWrite(int port, std::string_view bytes) {
    HANDLE h = openPort(port);
    if (h == nullptr || bytes.empty()) {
        return;
    }
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void Win32Platform::comClose(int port) {
    HANDLE h = openPort(port);
    if (h == nullptr) {
        return;
    }
    CloseHandle(h);
    ports_[static_cast<std::size_t>(port)] = nullptr;
}

}  // namespace vorlin::win32
