#include "platform/posix/braille_output.h"

#include <brlapi.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlin::posix {

namespace {

// An error the server reports about one of our requests: the default handler
// would end the program; here the phrase is only lost.
void BRLAPI_STDCALL ignoreException(int /*error*/, brlapi_packetType_t /*type*/, const void* /*packet*/,
                                    size_t /*size*/) {}

std::string brlapiError() {
    return brlapi_strerror(&brlapi_error);
}

// BrlAPI is used from one thread of its own, so the panel never waits for
// the display and needs no timer to give it back.
class BrlapiBraille : public BrailleOutput {
public:
    explicit BrlapiBraille(std::function<void(const std::string&)> warn)
        : warn_(std::move(warn)), worker_([this] { run(); }) {}

    ~BrlapiBraille() override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        worker_.join();
        brlapi_closeConnection();
    }

    void show(const std::string& text) override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            next_ = text;
        }
        changed_.notify_all();
    }

private:
    std::function<void(const std::string&)> warn_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> next_;
    bool stopping_ = false;
    bool holding_ = false;
    bool failed_ = false;
    std::thread worker_;

    void fail(const std::string& what) {
        if (!failed_ && warn_) {
            warn_("braille: " + what + ": " + brlapiError() + "; phrases are no longer shown");
        }
        failed_ = true;
        holding_ = false;
    }

    void write(const std::string& text) {
        if (failed_) {
            return;
        }
        if (!holding_) {
            // The root of the tty tree below the one the panel runs in, as a
            // screen reader takes it.
            if (brlapi_enterTtyModeWithPath(nullptr, 0, nullptr) < 0) {
                fail("cannot take the display");
                return;
            }
            holding_ = true;
            // Every key goes on to brltty and the screen reader.
            brlapi_ignoreAllKeys();
        }
        if (brlapi_writeText(BRLAPI_CURSOR_OFF, text.c_str()) < 0) {
            fail("cannot write to the display");
        }
    }

    void release() {
        if (holding_) {
            brlapi_leaveTtyMode();
            holding_ = false;
        }
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            if (holding_) {
                const bool woken = changed_.wait_for(lock, std::chrono::milliseconds(kBrailleHoldMs),
                                                     [this] { return stopping_ || next_.has_value(); });
                if (!woken) {
                    lock.unlock();
                    release();
                    lock.lock();
                    continue;
                }
            } else {
                changed_.wait(lock, [this] { return stopping_ || next_.has_value(); });
            }
            if (stopping_) {
                lock.unlock();
                release();
                return;
            }
            const std::string text = std::move(*next_);
            next_.reset();
            lock.unlock();
            write(text);
            lock.lock();
        }
    }
};

}  // namespace

std::unique_ptr<BrailleOutput> openBraille(std::string& error, std::function<void(const std::string&)> warn) {
    struct sigaction pipe {};
    if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL) {
        signal(SIGPIPE, SIG_IGN);
    }
    brlapi_setExceptionHandler(&ignoreException);
    brlapi_connectionSettings_t settings = BRLAPI_SETTINGS_INITIALIZER;
    if (brlapi_openConnection(&settings, &settings) < 0) {
        error = brlapiError();
        return nullptr;
    }
    return std::make_unique<BrlapiBraille>(std::move(warn));
}

}  // namespace vorlin::posix
