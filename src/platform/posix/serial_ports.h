#pragma once
// Serial ports by number 1..256 on termios devices. COM n is the file
// dosdevices/comN in the working directory when it exists (a symlink to a
// device), otherwise a fixed device name (see devicePathFor).
//
// Opening never keys the radio and never inherits another program's
// settings: DTR and RTS are held low, flow control is off, and input left on
// the line is discarded. A port whose device hangs up or goes away (a USB
// cable pulled) is remembered until it is closed: reads give nothing and
// writes are dropped, and about once a second the next call opens the same
// COM number again with the same settings.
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
    // Closes the port and forgets it: a lost port is not opened again.
    void close(int port);

    // What another thread waits on for bytes of the port: its device's
    // descriptor (-1 while it has none), and whether bytes already taken
    // from it wait to be read. Never opens a lost port again.
    struct WatchPoint {
        int fd = -1;
        bool ready = false;
    };
    WatchPoint watchPointOf(int port) const;

    // The device file of COM n, or empty text when n has none.
    static std::string devicePathFor(int port);

    // Windows-like read time-outs in effect after open.
    static constexpr int kIntervalMs = 1000;
    static constexpr int kPerByteMs = 5;
    // How long a write waits for room in a full output queue before the rest
    // of the bytes is dropped (a stalled far side must not hang the program).
    // After that the port counts as stalled: writes are dropped at once until
    // the far side takes bytes again.
    static constexpr int kWriteStallMs = 2000;
    // Most bytes bytesWaiting takes from the device at once (a terminal's
    // input queue holds 4096).
    static constexpr int kReadAhead = 4096;
    // Shortest time between two tries to open a lost port again.
    static constexpr int kReopenMs = 1000;

private:
    using Clock = std::chrono::steady_clock;
    struct Slot {
        // Open, or lost and waiting to be opened again.
        bool inUse = false;
        // -1 while lost.
        int fd = -1;
        int baudRate = 0;
        // Opened through dosdevices/comN.
        bool linked = false;
        bool readsAtOnce = false;
        int dataBits = 8;
        int parity = 0;
        int stopBitCode = 1;
        bool stalled = false;
        Clock::time_point nextReopen{};
        // Bytes taken from the device by bytesWaiting and not yet read.
        std::string waiting;
    };
    std::array<Slot, 257> slots_{};

    // The slot of an open port; a lost port is opened again first when its
    // time has come. Null when the port is neither.
    Slot* liveSlot(int port);
    // Opens COM n's device with the slot's settings; -1 on failure.
    static int openDevice(int port, Slot& settings);
    // The far side hung up or the device went away: the descriptor is closed
    // and the port waits to be opened again.
    void lose(int port);
    // True when a stalled port's far side has taken its bytes again.
    static bool drained(int fd);
    // Reads what is there without waiting, appending to buffer. Returns false
    // when the port hung up.
    static bool readAvailable(int fd, std::string& buffer, int maximum);
};

}  // namespace vorlin::posix
