#pragma once
// Serial ports by number 1..256 on termios devices. COM n is the file
// dosdevices/comN in the working directory when it exists (a symlink to a
// device), otherwise a fixed device name (see devicePathFor).
#include <array>
#include <chrono>
#include <string>
#include <string_view>

namespace vorlin::posix {

class SerialPorts {
public:
    SerialPorts() = default;
    ~SerialPorts();
    SerialPorts(const SerialPorts&) = delete;
    SerialPorts& operator=(const SerialPorts&) = delete;

    int open(int port, int baudRate);
    void readReturnsAtOnce(int port);
    void setLine(int port, int dataBits, int parity, int stopBitCode);
    int bytesWaiting(int port);
    int read(int port, std::string& buffer, int maximum);
    void write(int port, std::string_view bytes);
    void close(int port);

    // The device file of COM n, or empty text when n has none.
    static std::string devicePathFor(int port);

    // Windows-like read time-outs in effect after open.
    static constexpr int kIntervalMs = 1000;
    static constexpr int kPerByteMs = 5;
    // How long a write waits for room in a full output queue before the rest
    // of the bytes is dropped (a stalled far side must not hang the program).
    static constexpr int kWriteStallMs = 2000;

private:
    struct Slot {
        int fd = -1;
        bool readsAtOnce = false;
    };
    std::array<Slot, 257> slots_{};

    Slot* openSlot(int port);
    // The far side hung up or the device went away: the port counts as closed.
    void hangUp(int port);
    // Reads what is there without waiting, appending to buffer. Returns false
    // when the port hung up.
    bool readAvailable(int fd, std::string& buffer, int maximum);
};

}  // namespace vorlin::posix
