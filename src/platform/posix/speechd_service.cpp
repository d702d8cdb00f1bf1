#include "platform/posix/speechd_service.h"

#include <libspeechd.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace vorlin::posix {

namespace {

// A service that has not taken the connection within this time is not
// answering; the program goes on with the recordings.
constexpr auto kConnectTimeout = std::chrono::seconds(5);

void onEvent(std::size_t messageId, std::size_t clientId, SPDNotificationType type);

// libspeechd waits for every answer of the service without a time limit, so
// it is called from one thread of its own: the program waits for that thread
// with a time limit and never hangs on a service that stopped answering.
// The state is shared with that thread and with libspeechd's event thread.
struct Connection {
    std::mutex mutex;
    std::condition_variable changed;
    enum class Command { Say, Cancel, Stop };
    std::deque<std::pair<Command, std::string>> commands;
    bool connected = false;
    bool failed = false;
    bool busy = false;  // a libspeechd call is under way
    std::string error;
    std::uint64_t said = 0;            // messages handed to the service
    std::map<std::uint64_t, int> ids;  // our message number -> the service's id
    std::set<int> finished;            // ids whose end or cancel was reported
    int rate = 0;
    bool abandoned = false;  // the opener stopped waiting for the connection
};

void serve(const std::shared_ptr<Connection>& c);

// Callbacks carry no user data, only the client id of their connection.
std::mutex registryMutex;
std::map<std::size_t, std::shared_ptr<Connection>> registry;

void onEvent(std::size_t messageId, std::size_t clientId, SPDNotificationType /*type*/) {
    std::shared_ptr<Connection> c;
    {
        const std::lock_guard<std::mutex> lock(registryMutex);
        const auto found = registry.find(clientId);
        if (found == registry.end()) {
            return;
        }
        c = found->second;
    }
    {
        const std::lock_guard<std::mutex> lock(c->mutex);
        c->finished.insert(static_cast<int>(messageId));
    }
    c->changed.notify_all();
}

void serve(const std::shared_ptr<Connection>& c) {
    char* why = nullptr;
    SPDConnection* spd = spd_open2("vorlin", "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &why);
    std::unique_lock<std::mutex> lock(c->mutex);
    if (spd == nullptr || c->abandoned) {
        c->failed = true;
        c->error = why != nullptr ? why : "no connection";
        std::free(why);
        c->changed.notify_all();
        lock.unlock();
        if (spd != nullptr) {
            spd_close(spd);
        }
        return;
    }
    std::free(why);
    const std::size_t clientId = static_cast<std::size_t>(spd_get_client_id(spd));
    {
        const std::lock_guard<std::mutex> registered(registryMutex);
        registry[clientId] = c;
    }
    const int rate = c->rate;
    lock.unlock();
    spd->callback_end = &onEvent;
    spd->callback_cancel = &onEvent;
    spd_set_notification_on(spd, SPD_END);
    spd_set_notification_on(spd, SPD_CANCEL);
    spd_set_voice_rate(spd, rate);
    lock.lock();
    c->connected = true;
    c->changed.notify_all();
    auto& changed = c->changed;
    auto& commands = c->commands;
    auto& busy = c->busy;
    auto& said = c->said;
    auto& failed = c->failed;
    auto& error = c->error;
    auto& ids = c->ids;
    while (true) {
        changed.wait(lock, [&commands] { return !commands.empty(); });
        const auto [command, text] = commands.front();
        commands.pop_front();
        if (command == Connection::Command::Stop) {
            break;
        }
        busy = true;
        const std::uint64_t number = command == Connection::Command::Say ? ++said : 0;
        lock.unlock();
        // Priority MESSAGE: a phrase waits for the one before it and is not
        // dropped for the screen reader's own text.
        const int id =
            command == Connection::Command::Say ? spd_say(spd, SPD_MESSAGE, text.c_str()) : spd_cancel(spd);
        lock.lock();
        busy = false;
        if (command == Connection::Command::Say) {
            if (id < 0) {
                failed = true;
                error = "the connection is gone";
            }
            ids[number] = id;
        }
        changed.notify_all();
    }
    lock.unlock();
    spd_close(spd);
    const std::lock_guard<std::mutex> registered(registryMutex);
    registry.erase(clientId);
}

class SpeechDispatcher : public SpeechService {
public:
    SpeechDispatcher(std::shared_ptr<Connection> c, std::thread worker, int rate)
        : c_(std::move(c)), worker_(std::move(worker)), rate_(rate) {}

    ~SpeechDispatcher() override {
        bool stuck = false;
        {
            const std::lock_guard<std::mutex> lock(c_->mutex);
            stuck = c_->busy || !c_->commands.empty();
            c_->commands.emplace_back(Connection::Command::Stop, std::string());
        }
        c_->changed.notify_all();
        if (stuck) {
            // Waiting for a service that stopped answering would hang the
            // program's end; the thread ends with the process.
            worker_.detach();
        } else {
            worker_.join();
        }
    }

    std::string name() const override { return "speech-dispatcher"; }

    Result speak(const std::string& text, std::chrono::milliseconds timeout) override {
        std::unique_lock<std::mutex> lock(c_->mutex);
        if (c_->failed) {
            return Result::Failed;
        }
        const std::uint64_t number = c_->said + 1 + queuedSays();
        c_->commands.emplace_back(Connection::Command::Say, text);
        c_->changed.notify_all();
        // The end can be reported before spd_say has returned the id.
        const bool ended = c_->changed.wait_for(lock, timeout, [&] {
            if (c_->failed) {
                return true;
            }
            const auto id = c_->ids.find(number);
            return id != c_->ids.end() && c_->finished.count(id->second) > 0;
        });
        if (c_->failed) {
            return Result::Failed;
        }
        c_->ids.erase(number);
        return ended ? Result::Spoken : Result::TimedOut;
    }

    bool start(const std::string& text) override {
        const std::lock_guard<std::mutex> lock(c_->mutex);
        if (c_->failed) {
            return false;
        }
        c_->commands.emplace_back(Connection::Command::Say, text);
        c_->changed.notify_all();
        return true;
    }

    void cancel() override {
        {
            const std::lock_guard<std::mutex> lock(c_->mutex);
            c_->commands.emplace_back(Connection::Command::Cancel, std::string());
        }
        c_->changed.notify_all();
    }

    std::chrono::milliseconds expectedLength(const std::string& text) const override {
        // Rates below 0 slow speech down to about half at -100; above 0 it
        // only gets shorter.
        const auto base = SpeechService::expectedLength(text);
        return rate_ < 0 ? base * (100 - rate_) / 100 : base;
    }

    std::string lastError() const override {
        const std::lock_guard<std::mutex> lock(c_->mutex);
        return c_->error;
    }

private:
    std::shared_ptr<Connection> c_;
    std::thread worker_;
    int rate_;

    std::uint64_t queuedSays() const {
        return static_cast<std::uint64_t>(
            std::count_if(c_->commands.begin(), c_->commands.end(),
                          [](const auto& c) { return c.first == Connection::Command::Say; }));
    }
};

}  // namespace

std::unique_ptr<SpeechService> openSpeechDispatcher(int rate, std::string& error) {
    // A service that goes away must not end the panel: writing to its closed
    // socket then fails instead of raising SIGPIPE.
    struct sigaction pipe {};
    if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL) {
        signal(SIGPIPE, SIG_IGN);
    }
    auto c = std::make_shared<Connection>();
    c->rate = std::clamp(rate, -100, 100);
    std::thread worker([c] { serve(c); });
    std::unique_lock<std::mutex> lock(c->mutex);
    const bool settled =
        c->changed.wait_for(lock, kConnectTimeout, [&] { return c->connected || c->failed; });
    if (!settled || c->failed) {
        error = settled ? c->error : "no answer within 5 s";
        c->abandoned = true;
        lock.unlock();
        if (settled) {
            worker.join();
        } else {
            worker.detach();
        }
        return nullptr;
    }
    lock.unlock();
    return std::make_unique<SpeechDispatcher>(c, std::move(worker), c->rate);
}

}  // namespace vorlin::posix
