#include "platform/posix/speechd_service.h"

#include <libspeechd.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

namespace vorlin::posix {

namespace {

class SpeechDispatcher;

// libspeechd's callbacks carry no user data, only the connection's client id.
std::mutex registryMutex;
std::map<std::size_t, SpeechDispatcher*> registry;

void onEvent(std::size_t messageId, std::size_t clientId, SPDNotificationType type);

class SpeechDispatcher : public SpeechService {
public:
    SpeechDispatcher(SPDConnection* connection, int rate) : connection_(connection), rate_(rate) {
        clientId_ = static_cast<std::size_t>(spd_get_client_id(connection_));
        {
            const std::lock_guard<std::mutex> lock(registryMutex);
            registry[clientId_] = this;
        }
        connection_->callback_end = &onEvent;
        connection_->callback_cancel = &onEvent;
        spd_set_notification_on(connection_, SPD_END);
        spd_set_notification_on(connection_, SPD_CANCEL);
        spd_set_voice_rate(connection_, rate_);
    }
    ~SpeechDispatcher() override {
        {
            const std::lock_guard<std::mutex> lock(registryMutex);
            registry.erase(clientId_);
        }
        spd_close(connection_);
    }

    std::string name() const override { return "speech-dispatcher"; }

    Result speak(const std::string& text, std::chrono::milliseconds timeout) override {
        const int id = spd_say(connection_, SPD_MESSAGE, text.c_str());
        if (id < 0) {
            error_ = "the connection is gone";
            return Result::Failed;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // The end event can come before spd_say has returned the id.
        const bool ended = changed_.wait_for(lock, timeout, [&] { return finished_.count(id) > 0; });
        finished_.clear();
        if (!ended) {
            error_ = "no end of speech reported";
            return Result::TimedOut;
        }
        return Result::Spoken;
    }

    bool start(const std::string& text) override {
        if (spd_say(connection_, SPD_MESSAGE, text.c_str()) < 0) {
            error_ = "the connection is gone";
            return false;
        }
        return true;
    }

    void cancel() override { spd_cancel(connection_); }

    std::chrono::milliseconds expectedLength(const std::string& text) const override {
        // Rates below 0 slow speech down to about half at -100; above 0 it
        // only gets shorter.
        const auto base = SpeechService::expectedLength(text);
        return rate_ < 0 ? base * (100 - rate_) / 100 : base;
    }

    std::string lastError() const override { return error_; }

    void event(std::size_t messageId) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            finished_.insert(static_cast<int>(messageId));
        }
        changed_.notify_all();
    }

private:
    SPDConnection* connection_;
    int rate_;
    std::size_t clientId_ = 0;
    std::string error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<int> finished_;
};

void onEvent(std::size_t messageId, std::size_t clientId, SPDNotificationType /*type*/) {
    const std::lock_guard<std::mutex> lock(registryMutex);
    const auto found = registry.find(clientId);
    if (found != registry.end()) {
        found->second->event(messageId);
    }
}

}  // namespace

std::unique_ptr<SpeechService> openSpeechDispatcher(int rate, std::string& error) {
    // A service that goes away must not end the panel: writing to its closed
    // socket then fails instead of raising SIGPIPE.
    struct sigaction pipe {};
    if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL) {
        signal(SIGPIPE, SIG_IGN);
    }
    char* why = nullptr;
    SPDConnection* connection = spd_open2("vorlin", "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &why);
    if (connection == nullptr) {
        error = why != nullptr ? why : "no connection";
        std::free(why);
        return nullptr;
    }
    std::free(why);
    return std::make_unique<SpeechDispatcher>(connection, std::clamp(rate, -100, 100));
}

}  // namespace vorlin::posix
