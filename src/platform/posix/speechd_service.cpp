#include "platform/posix/speechd_service.h"

#include <libspeechd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/posix/own_threads.h"
#include "platform/spoken_words.h"

namespace vorlin::posix {

namespace {

// A service that has not taken the connection within this time is not
// answering; the program goes on with the recordings.
constexpr auto kConnectTimeout = std::chrono::seconds(5);
// How long the program's end waits for the connection to close; a service
// that stopped answering is left to the process's end.
constexpr auto kCloseTimeout = std::chrono::milliseconds(500);
// speech-dispatcher answers every command at once, whatever it is saying; a
// call still unanswered after this long means it stopped answering, and the
// phrase waited for is given up without waiting for its own limit.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(1000);
// Ends and cancels reported for phrases nobody waits for (the help text)
// are kept no longer than this many: the awaited phrase is the newest.
constexpr std::size_t kFinishedKept = 16;
// A phrase not ended this long after its expected length makes the wait ask
// the service whether it still answers (and again as often while it runs
// on): a service stopped in the middle of a phrase is found within this
// and kAnswerTimeout, not only at the phrase's own limit.
constexpr auto kProbeAfter = std::chrono::milliseconds(500);

void onEvent(std::size_t messageId, std::size_t clientId, SPDNotificationType type);

// libspeechd waits for every answer of the service without a time limit, so
// it is called from one thread of its own: the program waits for that thread
// with a time limit and never hangs on a service that stopped answering.
// The state is shared with that thread and with libspeechd's event thread,
// which may both outlive the program's SpeechService when it stopped
// answering: they hold the state, and the registry is never destroyed.
struct Connection {
    std::mutex mutex;
    std::condition_variable changed;
    // Probe asks the service something it answers at once, to learn whether
    // it still answers while a phrase runs past its expected end.
    enum class Command { Say, Cancel, Probe, Stop };
    std::deque<std::pair<Command, std::string>> commands;
    bool connected = false;
    bool failed = false;
    bool busy = false;  // a libspeechd call is under way
    std::chrono::steady_clock::time_point busySince;
    std::string error;
    std::uint64_t said = 0;            // messages handed to the service
    std::uint64_t awaited = 0;         // the message speak() waits for, 0 for none
    std::map<std::uint64_t, int> ids;  // awaited message number -> the service's id
    std::set<int> finished;            // ids whose end or cancel was reported
    int rate = 0;
    bool abandoned = false;  // the opener stopped waiting for the connection
    bool ended = false;      // the thread has closed the connection and returns
    int socket = -1;         // the connection's socket, once libspeechd opened it
};

void serve(const std::shared_ptr<Connection>& c);

// Callbacks carry no user data, only the client id of their connection.
// Never destroyed: a thread left waiting on a stopped service, or
// libspeechd's event thread, may still look here while the process exits.
struct Registry {
    std::mutex mutex;
    std::map<std::size_t, std::shared_ptr<Connection>> connections;
};

Registry& registry() {
    static Registry* const kept = new Registry;
    return *kept;
}

void onEvent(std::size_t messageId, std::size_t clientId, SPDNotificationType /*type*/) {
    std::shared_ptr<Connection> c;
    {
        Registry& r = registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        const auto found = r.connections.find(clientId);
        if (found == r.connections.end()) {
            return;
        }
        c = found->second;
    }
    {
        const std::lock_guard<std::mutex> lock(c->mutex);
        c->finished.insert(static_cast<int>(messageId));
        if (c->finished.size() > kFinishedKept) {
            c->finished.erase(c->finished.begin());
        }
    }
    c->changed.notify_all();
}

// Closes a connection. spd_close cancels libspeechd's event thread wherever
// it is, usually inside a read of the socket, holding the stream's lock, and
// destroys the thread's mutexes before it has ended. Shutting the socket down
// first makes that thread see the end of the stream and end by itself (it
// then clears `stream`), so spd_close finds it finished. It is given a short
// time; a thread that has not ended by then is cancelled as before.
void closeConnection(SPDConnection* spd) {
    constexpr auto kEventThreadEnd = std::chrono::milliseconds(200);
    ::shutdown(spd->socket, SHUT_RDWR);
    const auto until = std::chrono::steady_clock::now() + kEventThreadEnd;
    while (__atomic_load_n(&spd->stream, __ATOMIC_ACQUIRE) != nullptr &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    spd_close(spd);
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
            closeConnection(spd);
        }
        return;
    }
    std::free(why);
    c->socket = spd->socket;
    lock.unlock();
    const std::size_t clientId = static_cast<std::size_t>(spd_get_client_id(spd));
    {
        const std::lock_guard<std::mutex> registered(registry().mutex);
        registry().connections[clientId] = c;
    }
    const int rate = c->rate;
    spd->callback_end = &onEvent;
    spd->callback_cancel = &onEvent;
    spd_set_notification_on(spd, SPD_END);
    spd_set_notification_on(spd, SPD_CANCEL);
    spd_set_voice_rate(spd, rate);
    // The words come from the table of the spoken language; the voice speaks
    // that language (the service keeps its own when it has no voice for it).
    spd_set_language(spd, std::string(spokenLanguage()).c_str());
    lock.lock();
    if (c->abandoned) {
        // The opener gave up during the set-up and shut the socket down.
        c->failed = true;
        lock.unlock();
        closeConnection(spd);
        const std::lock_guard<std::mutex> registered(registry().mutex);
        registry().connections.erase(clientId);
        return;
    }
    c->connected = true;
    c->changed.notify_all();
    auto& changed = c->changed;
    auto& commands = c->commands;
    auto& busy = c->busy;
    auto& said = c->said;
    auto& failed = c->failed;
    auto& error = c->error;
    auto& ids = c->ids;
    auto& awaited = c->awaited;
    while (true) {
        changed.wait(lock, [&commands] { return !commands.empty(); });
        const auto [command, text] = commands.front();
        commands.pop_front();
        if (command == Connection::Command::Stop) {
            break;
        }
        busy = true;
        c->busySince = std::chrono::steady_clock::now();
        const std::uint64_t number = command == Connection::Command::Say ? ++said : 0;
        lock.unlock();
        // A phrase waited for now also watches how long this call takes.
        changed.notify_all();
        // Priority MESSAGE: a phrase waits for the one before it and is not
        // dropped for the screen reader's own text.
        int id = 0;
        if (command == Connection::Command::Say) {
            id = spd_say(spd, SPD_MESSAGE, text.c_str());
        } else if (command == Connection::Command::Cancel) {
            id = spd_cancel(spd);
        } else {
            spd_get_voice_rate(spd);
        }
        lock.lock();
        busy = false;
        if (command == Connection::Command::Say) {
            if (id < 0) {
                failed = true;
                error = "the connection is gone";
            }
            if (number == awaited) {
                ids[number] = id;
            }
        }
        changed.notify_all();
    }
    lock.unlock();
    closeConnection(spd);
    const std::lock_guard<std::mutex> registered(registry().mutex);
    registry().connections.erase(clientId);
}

// The thread of one connection: serves it, then says it has ended, so that
// the program's end knows it may join it.
void run(const std::shared_ptr<Connection>& c) {
    serve(c);
    {
        const std::lock_guard<std::mutex> lock(c->mutex);
        c->ended = true;
    }
    c->changed.notify_all();
}

// The path of the service's socket, as libspeechd finds it; empty when the
// service is reached another way.
std::string serviceSocketPath() {
    char* why = nullptr;
    SPDConnectionAddress* address = spd_get_default_address(&why);
    std::free(why);
    std::string path;
    if (address != nullptr) {
        if (address->method == SPD_METHOD_UNIX_SOCKET && address->unix_socket_name != nullptr) {
            path = address->unix_socket_name;
        }
        SPDConnectionAddress__free(address);
    }
    return path;
}

// Shuts down the sockets of this process connected to the service that no
// connection in use owns: libspeechd opened them inside spd_open2, whose
// first answer never came, and keeps them to itself until then.
void shutDownUnansweredSockets() {
    const std::string path = serviceSocketPath();
    if (path.empty()) {
        return;
    }
    std::set<int> inUse;
    {
        Registry& r = registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        for (const auto& [id, connection] : r.connections) {
            const std::lock_guard<std::mutex> own(connection->mutex);
            inUse.insert(connection->socket);
        }
    }
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", failed)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (inUse.count(fd) > 0 || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
            peer.sun_family != AF_UNIX) {
            continue;
        }
        if (std::strncmp(peer.sun_path, path.c_str(), sizeof peer.sun_path) == 0) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
}

class SpeechDispatcher : public SpeechService {
public:
    SpeechDispatcher(std::shared_ptr<Connection> c, std::thread worker, int rate)
        : c_(std::move(c)), worker_(std::move(worker)), rate_(rate) {}

    ~SpeechDispatcher() override {
        // Commands still queued (the cancel of the help text) go first.
        std::unique_lock<std::mutex> lock(c_->mutex);
        c_->commands.emplace_back(Connection::Command::Stop, std::string());
        c_->changed.notify_all();
        const bool ended = c_->changed.wait_for(lock, kCloseTimeout, [this] { return c_->ended; });
        lock.unlock();
        if (ended) {
            worker_.join();
        } else {
            // Waiting longer for a service that stopped answering would hang
            // the program's end; the thread, holding its own share of the
            // state, ends with the process.
            worker_.detach();
        }
    }

    std::string name() const override { return "speech-dispatcher"; }

    Result speak(const std::string& text, std::chrono::milliseconds timeout) override {
        std::unique_lock<std::mutex> lock(c_->mutex);
        if (c_->failed) {
            return Result::Failed;
        }
        const std::uint64_t number = c_->said + 1 + queuedSays();
        c_->awaited = number;
        c_->commands.emplace_back(Connection::Command::Say, text);
        c_->changed.notify_all();
        // The end can be reported before spd_say has returned the id.
        int id = -1;
        const auto settled = [&] {
            if (c_->failed) {
                return true;
            }
            const auto found = c_->ids.find(number);
            if (found == c_->ids.end()) {
                return false;
            }
            id = found->second;
            return c_->finished.count(id) > 0;
        };
        const auto now = std::chrono::steady_clock::now();
        const auto deadline = now + timeout;
        auto nextProbe = now + expectedLength(text) + kProbeAfter;
        bool ended = settled();
        while (!ended) {
            auto until = std::min(deadline, nextProbe);
            if (c_->busy) {
                until = std::min(until, c_->busySince + kAnswerTimeout);
            }
            const auto current = std::chrono::steady_clock::now();
            if (current >= deadline || (c_->busy && current >= c_->busySince + kAnswerTimeout)) {
                break;
            }
            if (current >= nextProbe) {
                if (!c_->busy && !hasQueued(Connection::Command::Probe)) {
                    c_->commands.emplace_back(Connection::Command::Probe, std::string());
                    c_->changed.notify_all();
                }
                nextProbe = current + kProbeAfter;
                continue;
            }
            c_->changed.wait_until(lock, until);
            ended = settled();
        }
        // Nothing is kept of a phrase nobody waits for any more.
        c_->awaited = 0;
        c_->ids.erase(number);
        if (c_->failed) {
            return Result::Failed;
        }
        if (ended) {
            c_->finished.erase(c_->finished.begin(), c_->finished.upper_bound(id));
        }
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

    std::size_t keptRecords() const {
        const std::lock_guard<std::mutex> lock(c_->mutex);
        return c_->ids.size() + c_->finished.size();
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

    bool hasQueued(Connection::Command command) const {
        return std::any_of(c_->commands.begin(), c_->commands.end(),
                           [command](const auto& c) { return c.first == command; });
    }
};

}  // namespace

std::size_t keptPhraseRecords(const SpeechService& speech) {
    const auto* dispatcher = dynamic_cast<const SpeechDispatcher*>(&speech);
    return dispatcher != nullptr ? dispatcher->keptRecords() : 0;
}

std::unique_ptr<SpeechService> openSpeechDispatcher(int rate, std::string& error) {
    ignoreBrokenPipes();
    auto c = std::make_shared<Connection>();
    c->rate = std::clamp(rate, -100, 100);
    std::thread worker = startOwnThread([c] { run(c); });
    std::unique_lock<std::mutex> lock(c->mutex);
    const bool settled =
        c->changed.wait_for(lock, kConnectTimeout, [&] { return c->connected || c->failed; });
    if (!settled || c->failed) {
        error = settled ? c->error : "no answer within 5 s";
        c->abandoned = true;
        const int socket = c->socket;
        lock.unlock();
        if (settled) {
            worker.join();
            return nullptr;
        }
        // The thread waits for an answer that may never come: shutting its
        // socket down ends the wait, and the thread with it, instead of
        // keeping both for the whole run.
        if (socket >= 0) {
            ::shutdown(socket, SHUT_RDWR);
        } else {
            shutDownUnansweredSockets();
        }
        worker.detach();
        return nullptr;
    }
    lock.unlock();
    return std::make_unique<SpeechDispatcher>(c, std::move(worker), c->rate);
}

}  // namespace vorlin::posix
