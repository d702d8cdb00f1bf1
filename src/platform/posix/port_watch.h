#pragma once
// Waiting for bytes on serial ports from the link thread: poll(2) on the
// ports' devices and on a pipe that wake() writes to.
#include <poll.h>

#include <vector>

#include "platform/platform.h"
#include "platform/posix/serial_ports.h"

namespace vorlin::posix {

class PosixPortWatch : public PortWatch {
public:
    explicit PosixPortWatch(SerialPorts& ports);
    ~PosixPortWatch() override;
    PosixPortWatch(const PosixPortWatch&) = delete;
    PosixPortWatch& operator=(const PosixPortWatch&) = delete;

    void watch(const std::vector<int>& ports) override;
    void wait(int timeoutMs) override;
    void wake() override;
    std::thread startWaiter(std::function<void()> body) override;

private:
    SerialPorts& ports_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::vector<pollfd> devices_;
    bool ready_ = false;    // bytes already taken from a device and not yet read
    bool missing_ = false;  // a port has no device now
};

}  // namespace vorlin::posix
