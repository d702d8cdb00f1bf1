/*
 * Runs a speech and braille engine on a thread of its own, so that a slow or stuck call does not
 * hold its users for longer than they choose to wait. Users put jobs into a queue in a shared
 * state; the thread takes them out in order, calls the engine and reports back through counters,
 * flags and an event. Spoken phrases can be waited for with a time limit, while background
 * phrases, cancels and braille are only queued. The first failure is lasting: from then on new
 * work is turned away. startEngine has to succeed before the speech and braille outputs are made
 * from its result, and both may share one engine.
 */
#include "platform/win32/engine_thread.h"

// windows.h first: MultiByteToWideChar.
#include <windows.h>
// COM.
#include <objbase.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace vorlin::win32 {

namespace {

std::wstring widen(const std::string& text) {
    // The vocabulary tables are UTF-8 (German umlauts, Cyrillic); a text
    // that is not is taken byte by byte.
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide;
    // The size is 0 for text that is not UTF-8 and also for an empty text, which falls through the
    // byte loop and stays empty.
    if (size > 0) {
        wide.resize(static_cast<std::size_t>(size));
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
        return wide;
    }
    for (unsigned char c : text) {
        wide += static_cast<wchar_t>(c);
    }
    return wide;
}

// Only a Say carries a number its caller waits for; the other kinds are queued with 0.
struct Job {
    enum class Kind { Say, Start, Stop, Show };
    Kind kind;
    std::wstring text;
    std::uint64_t number;
};

// What the engine's thread and its users share. It lives as long as either
// does: a thread left to itself at the end still finds it.
struct State {
    State() : answered(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~State() {
        if (answered != nullptr) {
            CloseHandle(answered);
        }
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Guards the queue, the flags, the error and the counters. The event handle does not change
    // after construction and is used without the lock.
    std::mutex mutex;
    // The engine's thread waits here for work; start-up and the end wait
    // here for the thread.
    std::condition_variable changed;
    // Set (auto-reset) each time a call ends: the window's thread waits on
    // it for a phrase while it handles its messages.
    HANDLE answered;
    std::deque<Job> jobs;
    bool made = false;
    // Set when the engine cannot be made or refuses a phrase, and never cleared. After a refusal
    // made is still true as well.
    bool failed = false;
    bool stopping = false;
    bool finished = false;
    std::string error;
    // The number last given to a Say and the number of the last Say finished. Jobs run in order,
    // so a caller waiting for 4 that is woken when 3 ends sees done = 3 and waits on.
    std::uint64_t asked = 0;
    std::uint64_t done = 0;
};

// Body of the engine's thread. The engine is made, called and destroyed here, all between
// CoInitializeEx and CoUninitialize. The lock is held for the shared state but not during the
// factory or an engine call, so users can still queue work or run into their time limit meanwhile.
void serve(const std::shared_ptr<State>& state, const EngineFactory& factory) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::string error;
    std::unique_ptr<Engine> engine = factory(error);
    std::unique_lock<std::mutex> lock(state->mutex);
    if (engine) {
        state->made = true;
    } else {
        state->failed = true;
        state->error = error;
    }
    state->changed.notify_all();
    SetEvent(state->answered);
    while (engine) {
        state->changed.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
        // Waking with an empty queue means stopping is set. As long as jobs remain they are taken
        // out first, so a cancel queued before the end is still reached.
        if (state->jobs.empty()) {
            break;
        }
        const Job job = std::move(state->jobs.front());
        state->jobs.pop_front();
        if (state->stopping && job.kind != Job::Kind::Stop) {
            // At the end only the cancels are delivered: the help text must
            // not go on speaking after the program has gone.
            continue;
        }
        lock.unlock();
        bool ok = true;
        switch (job.kind) {
            case Job::Kind::Say:
            case Job::Kind::Start:
                ok = engine->say(job.text, job.kind == Job::Kind::Say);
                break;
            case Job::Kind::Stop:
                engine->stop();
                break;
            case Job::Kind::Show:
                engine->show(job.text);
                break;
        }
        lock.lock();
        if (!ok) {
            state->failed = true;
            state->error = "the phrase was refused";
        }
        // This moves on for a refused phrase too; say() looks at failed first and so still reports
        // the failure.
        if (job.kind == Job::Kind::Say) {
            state->done = job.number;
        }
        state->changed.notify_all();
        SetEvent(state->answered);
    }
    lock.unlock();
    // The engine has to go before COM is closed on this thread. finished is set last, so the
    // destructor's join has next to nothing to wait for.
    engine.reset();
    CoUninitialize();
    lock.lock();
    state->finished = true;
    state->changed.notify_all();
}

}  // namespace

// The users' side of the engine's thread, held jointly by the outputs made from it; the destructor
// runs when the last holder lets go.
class EngineThread {
public:
    explicit EngineThread(EngineFactory factory) : state_(std::make_shared<State>()) {
        // The thread gets its own reference to the state and not this object, because after a
        // detach it outlives the object.
        worker_ = std::thread([state = state_, factory = std::move(factory)] { serve(state, factory); });
    }
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // The calls still queued are delivered (the cancels among them) within
    // kEngineEndLimit; a thread still making its engine, or stuck in a call
    // after that, is left to the end of the process.
    ~EngineThread() {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        state_->changed.notify_all();
        const auto limit =
            state_->made || state_->failed ? kEngineEndLimit : std::chrono::milliseconds::zero();
        const bool ended = state_->changed.wait_for(lock, limit, [this] { return state_->finished; });
        lock.unlock();
        if (ended) {
            worker_.join();
        } else {
            worker_.detach();
        }
    }

    // Waits until the factory has returned, or for limit at most. On a timeout neither flag is
    // set, and the message is made here instead of coming from the thread.
    bool ready(std::string& error, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(state_->mutex);
        if (!state_->changed.wait_for(lock, limit, [this] { return state_->made || state_->failed; })) {
            error = "no answer within " + std::to_string(limit.count()) + " ms";
            return false;
        }
        error = state_->error;
        return state_->made;
    }

    // Queues a phrase and waits until it is done, the engine has failed or timeout is over. A
    // timeout ends only the wait: the job is not withdrawn and may still be spoken.
    SpeechService::Result say(const std::string& text, std::chrono::milliseconds timeout,
                              const EngineWaiter& waiter) {
        std::uint64_t number = 0;
        {
            const std::lock_guard<std::mutex> lock(state_->mutex);
            if (state_->failed) {
                return SpeechService::Result::Failed;
            }
            number = ++state_->asked;
            state_->jobs.push_back(Job{Job::Kind::Say, widen(text), number});
            state_->changed.notify_all();
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            {
                // Checked again after every wake-up, because the event also fires for other jobs
                // and can still be set from an earlier one.
                const std::lock_guard<std::mutex> lock(state_->mutex);
                if (state_->failed) {
                    return SpeechService::Result::Failed;
                }
                if (state_->done >= number) {
                    return SpeechService::Result::Spoken;
                }
            }
            // Rounded up, so that 0.4 ms left is a wait of 1 ms and not already a timeout. The
            // deadline is fixed before the loop, so wake-ups for other jobs do not lengthen it.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return SpeechService::Result::TimedOut;
            }
            const auto ms = static_cast<DWORD>(left.count());
            if (waiter) {
                waiter(state_->answered, ms);
            } else {
                WaitForSingleObject(state_->answered, ms);
            }
        }
    }

    // Hands over a job without waiting for it. True means only that it was accepted; false means
    // the engine had already failed.
    bool queue(Job::Kind kind, const std::string& text) {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->failed) {
            return false;
        }
        auto& jobs = state_->jobs;
        if (kind == Job::Kind::Show) {
            // A message overtaken by a newer one is not shown: the queue
            // stays short however long the engine is away.
            std::erase_if(jobs, [](const Job& job) { return job.kind == Job::Kind::Show; });
        } else if (kind == Job::Kind::Stop && !jobs.empty() && jobs.back().kind == Job::Kind::Stop) {
            // A second cancel directly behind the first has nothing new to stop. Behind any other
            // job a cancel is queued, since it has to follow that job.
            return true;
        }
        jobs.push_back(Job{kind, widen(text), 0});
        state_->changed.notify_all();
        return true;
    }

    // Returns a copy, because the thread may write the error again once the lock is released.
    std::string lastError() const {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->error;
    }

private:
    std::shared_ptr<State> state_;
    std::thread worker_;
};

namespace {

// The speech output over a shared engine: speak waits for the phrase, while start and cancel only
// queue their job.
class EngineSpeech : public SpeechService {
public:
    EngineSpeech(std::shared_ptr<EngineThread> engine, std::string name, int rate, EngineWaiter waiter)
        : engine_(std::move(engine)), name_(std::move(name)), rate_(rate), waiter_(std::move(waiter)) {}

    std::string name() const override { return name_; }
    Result speak(const std::string& text, std::chrono::milliseconds timeout) override {
        return engine_->say(text, timeout, waiter_);
    }
    bool start(const std::string& text) override { return engine_->queue(Job::Kind::Start, text); }
    void cancel() override { engine_->queue(Job::Kind::Stop, {}); }
    std::chrono::milliseconds expectedLength(const std::string& text) const override {
        const auto base = SpeechService::expectedLength(text);
        // A negative rate lengthens the estimate: at -50 a base of 2000 ms becomes 2000 * 150 /
        // 100 = 3000 ms. At zero or above the base stands.
        return rate_ < 0 ? base * (100 - rate_) / 100 : base;
    }
    std::string lastError() const override { return engine_->lastError(); }

private:
    std::shared_ptr<EngineThread> engine_;
    std::string name_;
    int rate_;
    EngineWaiter waiter_;
};

// The braille output over a shared engine. Its messages go through the same queue as speech, so a
// text appears only after the call in progress has returned; once the engine has failed, texts are
// dropped.
class EngineBraille : public BrailleOutput {
public:
    explicit EngineBraille(std::shared_ptr<EngineThread> engine) : engine_(std::move(engine)) {}
    void show(const std::string& text) override { engine_->queue(Job::Kind::Show, text); }

private:
    std::shared_ptr<EngineThread> engine_;
};

}  // namespace

std::shared_ptr<EngineThread> startEngine(EngineFactory factory, std::chrono::milliseconds limit,
                                          std::string& error) {
    auto engine = std::make_shared<EngineThread>(std::move(factory));
    // Returning null drops the only holder and runs the destructor: a thread still making its
    // engine is detached at once, one whose factory failed is given time to end.
    if (!engine->ready(error, limit)) {
        return nullptr;
    }
    return engine;
}

std::unique_ptr<SpeechService> speechOf(std::shared_ptr<EngineThread> engine, std::string name, int rate,
                                        EngineWaiter waiter) {
    return std::make_unique<EngineSpeech>(std::move(engine), std::move(name), rate, std::move(waiter));
}

std::unique_ptr<BrailleOutput> brailleOf(std::shared_ptr<EngineThread> engine) {
    return std::make_unique<EngineBraille>(std::move(engine));
}

}  // namespace vorlin::win32
