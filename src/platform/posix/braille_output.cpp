#include "platform/posix/braille_output.h"

#include <brlapi.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/posix/own_threads.h"

namespace vorlin::posix {

namespace {

// How long the opener waits for brltty's first answer: brltty absent is
// said at start-up, and a brltty that does not answer keeps no key waiting.
constexpr auto kOpenWait = std::chrono::milliseconds(1000);
// How long the program's end waits for the display to be handed back; a
// brltty that stopped answering is left to the process's end.
constexpr auto kCloseTimeout = std::chrono::milliseconds(500);

// An error the server reports about one of our requests: the default handler
// would end the program; here the phrase is only lost.
void BRLAPI_STDCALL ignoreException(int /*error*/, brlapi_packetType_t /*type*/, const void* /*packet*/,
                                    size_t /*size*/) {}

std::string brlapiError() {
    return brlapi_strerror(&brlapi_error);
}

// What the panel and the worker share. BrlAPI waits for brltty's every
// acknowledgement without a time limit, so every BrlAPI call, the
// connection's opening and closing included, is made on the worker; the
// worker may outlive the BrailleOutput when brltty stopped answering, and
// holds its own share of this.
struct Display {
    std::function<void(const std::string&)> warn;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::string> next;
    bool stopping = false;
    bool opened = false;      // the connection's opening has ended, well or not
    bool openerGone = false;  // the opener stopped waiting for it
    bool failed = false;
    std::string error;
    bool ended = false;  // the worker has closed the connection and returns
};

class Worker {
public:
    explicit Worker(std::shared_ptr<Display> d) : d_(std::move(d)) {}

    void run() {
        open();
        std::unique_lock<std::mutex> lock(d_->mutex);
        while (true) {
            if (holding_) {
                const bool woken =
                    d_->changed.wait_for(lock, std::chrono::milliseconds(kBrailleHoldMs),
                                         [this] { return d_->stopping || d_->next.has_value(); });
                if (!woken) {
                    lock.unlock();
                    release();
                    lock.lock();
                    continue;
                }
            } else {
                d_->changed.wait(lock, [this] { return d_->stopping || d_->next.has_value(); });
            }
            if (d_->stopping) {
                break;
            }
            const std::string text = std::move(*d_->next);
            d_->next.reset();
            lock.unlock();
            write(text);
            lock.lock();
        }
        lock.unlock();
        release();
        if (connected_) {
            brlapi_closeConnection();
        }
        lock.lock();
        d_->ended = true;
        d_->changed.notify_all();
    }

private:
    std::shared_ptr<Display> d_;
    bool connected_ = false;
    bool holding_ = false;
    bool failed_ = false;

    void open() {
        brlapi_setExceptionHandler(&ignoreException);
        brlapi_connectionSettings_t settings = BRLAPI_SETTINGS_INITIALIZER;
        connected_ = brlapi_openConnection(&settings, &settings) >= 0;
        const std::lock_guard<std::mutex> lock(d_->mutex);
        if (!connected_) {
            failed_ = true;
            d_->failed = true;
            d_->error = brlapiError();
            // Said here only when the opener stopped waiting; otherwise it
            // says it at start-up.
            if (d_->openerGone && d_->warn) {
                d_->warn("braille: " + d_->error + "; phrases are not shown");
            }
        }
        d_->opened = true;
        d_->changed.notify_all();
    }

    void fail(const std::string& what) {
        if (!failed_ && d_->warn) {
            d_->warn("braille: " + what + ": " + brlapiError() + "; phrases are no longer shown");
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
};

// The panel's side: show() only hands the phrase to the worker, so the panel
// never waits for the display and needs no timer to give it back.
class BrlapiBraille : public BrailleOutput {
public:
    BrlapiBraille(std::shared_ptr<Display> d, std::thread worker)
        : d_(std::move(d)), worker_(std::move(worker)) {}

    ~BrlapiBraille() override {
        std::unique_lock<std::mutex> lock(d_->mutex);
        d_->stopping = true;
        d_->changed.notify_all();
        const bool ended = d_->changed.wait_for(lock, kCloseTimeout, [this] { return d_->ended; });
        lock.unlock();
        if (ended) {
            worker_.join();
        } else {
            worker_.detach();
        }
    }

    void show(const std::string& text) override {
        {
            const std::lock_guard<std::mutex> lock(d_->mutex);
            d_->next = text;
        }
        d_->changed.notify_all();
    }

private:
    std::shared_ptr<Display> d_;
    std::thread worker_;
};

}  // namespace

std::unique_ptr<BrailleOutput> openBraille(std::string& error, std::function<void(const std::string&)> warn) {
    ignoreBrokenPipes();
    auto d = std::make_shared<Display>();
    d->warn = std::move(warn);
    std::thread worker = startOwnThread([d] { Worker(d).run(); });
    std::unique_lock<std::mutex> lock(d->mutex);
    const bool opened = d->changed.wait_for(lock, kOpenWait, [&] { return d->opened; });
    if (opened && d->failed) {
        error = d->error;
        d->stopping = true;
        d->changed.notify_all();
        lock.unlock();
        worker.join();
        return nullptr;
    }
    // Not answered yet: the phrases wait on the worker, the latest shown
    // once brltty answers.
    d->openerGone = !opened;
    lock.unlock();
    return std::make_unique<BrlapiBraille>(std::move(d), std::move(worker));
}

}  // namespace vorlin::posix
