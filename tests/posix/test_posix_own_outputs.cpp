// The operator's own speech and braille on Linux against services that stop
// answering: a private speech-dispatcher (the end-to-end tests' own) stopped
// with SIGSTOP, and a BrlAPI port that takes the connection and never
// answers. The panel's thread must never wait on them without a limit, the
// program must end within a second, and what a thread left waiting may still
// touch must outlive the program's objects.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/braille_output.h"
#include "platform/posix/speechd_service.h"
#include "scratch_dir.h"

// Under ThreadSanitizer: libspeechd's own threads race on what it keeps to
// itself (its spd_close destroys the condition its event thread is being
// cancelled in; its event thread closes the stream that
// spd_send_data_wo_mutex writes to when the socket breaks). Those reports,
// and only those, are the library's matter; the program's own memory,
// what libspeechd's callbacks touch included, is checked in full.
extern "C" const char* __tsan_default_suppressions() {
    return "race:spd_close\nrace:spd_send_data_wo_mutex\n";
}

namespace vorlin::posix {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::ScratchDir;

milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// A private speech-dispatcher whose output module writes each phrase to
// spoken.txt, started by the end-to-end tests' own script in a folder of its
// own; ended by its process id (resumed first, in case a test stopped it).
class PrivateSpeechd {
public:
    PrivateSpeechd() {
        char pattern[] = "/tmp/vorlin-speechd-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        const std::string script =
            (std::filesystem::path(__FILE__).parent_path().parent_path() / "e2e" / "private_speechd.sh")
                .string();
        const std::string command = "STARTED_PIDS=(); . '" + script + "' && start_private_speechd '" +
                                    dir_.string() + "' capture && echo \"$SPEECHD_ADDRESS\" >'" +
                                    (dir_ / "address").string() + "'";
        started_ = std::system(("bash -c \"" + escaped(command) + "\"").c_str()) == 0;
        std::getline(std::ifstream(dir_ / "address"), address_);
        for (int n = 0; n < 100 && pid_ <= 0; ++n) {
            std::ifstream(dir_ / "speechd.pid") >> pid_;
            if (pid_ <= 0) {
                std::this_thread::sleep_for(milliseconds(50));
            }
        }
    }
    // Ends the service and its output modules, also when a test left them
    // stopped or the service does not take TERM within two seconds: nothing
    // of it may outlive the test.
    ~PrivateSpeechd() {
        if (pid_ > 0) {
            resume();
            ::kill(pid_, SIGTERM);
            for (int n = 0; n < 40 && alive(); ++n) {
                std::this_thread::sleep_for(milliseconds(50));
            }
            if (alive()) {
                signalModules(SIGKILL);
                ::kill(pid_, SIGKILL);
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    bool running() const { return started_ && pid_ > 0; }
    // Where the programs find it (SPEECHD_ADDRESS).
    const std::string& address() const { return address_; }
    void stop() const { ::kill(pid_, SIGSTOP); }
    void resume() const {
        ::kill(pid_, SIGCONT);
        signalModules(SIGCONT);
    }
    // Its output modules stopped: the service still answers at once, but a
    // phrase it has taken does not end until they are resumed.
    void stopModules() const { signalModules(SIGSTOP); }
    std::string spoken() const { return ScratchDir::readFile((dir_ / "spoken.txt").string()); }

private:
    std::filesystem::path dir_;
    std::string address_;
    bool started_ = false;
    pid_t pid_ = 0;

    // Running, and not only a process that has ended and waits to be reaped.
    bool alive() const {
        std::string stat;
        std::getline(std::ifstream("/proc/" + std::to_string(pid_) + "/stat"), stat);
        const auto end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
    }

    void signalModules(int signal) const {
        if (pid_ > 0) {
            const std::string command = "pkill -" + std::to_string(signal) + " -P " + std::to_string(pid_);
            [[maybe_unused]] const int ignored = std::system(command.c_str());
        }
    }

    static std::string escaped(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '"' || c == '$' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
        return out;
    }
};

// One speech-dispatcher for the suite: it takes seconds to start. Not a
// static object: a death test's child ends with exit(), which must not end
// the service the parent goes on with.
class OwnSpeech : public ::testing::Test {
protected:
    static inline PrivateSpeechd* speechd = nullptr;

    // A death test's child runs the test again in a fresh process (the
    // "threadsafe" style: no fork of a process with threads, which
    // ThreadSanitizer does not survive reliably); it speaks to the parent's
    // service, whose address it inherits.
    static bool inDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

    static void SetUpTestSuite() {
        if (!inDeathTestChild()) {
            speechd = new PrivateSpeechd;
        }
    }
    static void TearDownTestSuite() {
        delete speechd;
        speechd = nullptr;
    }

    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (speechd == nullptr) {
            return;
        }
        if (!speechd->running()) {
            GTEST_SKIP() << "speech-dispatcher did not start (scripts/setup.sh installs it)";
        }
        ::setenv("SPEECHD_ADDRESS", speechd->address().c_str(), 1);
    }
    // A test that stopped the service leaves it answering for the next.
    void TearDown() override {
        if (speechd != nullptr) {
            speechd->resume();
        }
    }

    std::unique_ptr<SpeechService> open() {
        std::string error;
        auto speech = openSpeechDispatcher(0, error);
        EXPECT_NE(speech, nullptr) << error;
        return speech;
    }
};

// The panel closed while the help text was still being cancelled: the
// service's thread had a cancel queued when the window closed, and the
// process's end must not pull its state from under it (ThreadSanitizer, or
// a crash, shows it; the child's exit code says which).
TEST_F(OwnSpeech, ClosingDuringTheHelpTextEndsTheProgramCleanly) {
    for (int round = 0; round < 3; ++round) {
        EXPECT_EXIT(
            {
                auto speech = open();
                speech->speak("one", milliseconds(3000));
                speech->start("the help text, a long one, spoken in the background");
                speech->cancel();
                speech.reset();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "round " << round;
    }
}

// speech-dispatcher stops in the middle of the panel's session: the next
// phrase is given up within about a second, when the service has not even
// taken it, long before its own limit; the end takes at most half a second
// more, whether the thread is in a call or has a cancel queued.
TEST_F(OwnSpeech, AStoppedServiceHoldsNeitherAPhraseNorTheEnd) {
    auto speech = open();
    ASSERT_EQ(speech->speak("seven point one megahertz", milliseconds(3000)), SpeechService::Result::Spoken);
    speechd->stop();
    auto start = Clock::now();
    EXPECT_EQ(speech->speak("band", milliseconds(8000)), SpeechService::Result::TimedOut);
    EXPECT_LT(since(start), milliseconds(1500));
    speech->start("the help text");
    speech->cancel();
    start = Clock::now();
    speech.reset();
    EXPECT_LT(since(start), milliseconds(900));
    EXPECT_NE(speechd->spoken().find("seven point one megahertz"), std::string::npos) << speechd->spoken();
}

// speech-dispatcher stops in the middle of a phrase it has taken (its output
// module held, so the phrase does not end): the wait asks the service whether
// it still answers once the phrase runs past its expected length, and gives
// the phrase up a second later, not at its own limit. A phrase that runs long
// while the service answers is waited for to its end.
TEST_F(OwnSpeech, APhraseThatRunsOnIsGivenUpOnlyWhenTheServiceStoppedAnswering) {
    auto speech = open();
    ASSERT_EQ(speech->speak("ready", milliseconds(3000)), SpeechService::Result::Spoken);
    const std::string text = "seven point one megahertz L S B";
    const milliseconds expected = speech->expectedLength(text);
    const milliseconds limit = 3 * expected + milliseconds(2000);
    ASSERT_LT(expected + milliseconds(500), milliseconds(3000))
        << "the held phrase must outlast its expected length";

    speechd->stopModules();
    std::thread resumer([] {
        std::this_thread::sleep_for(milliseconds(3500));
        speechd->resume();
    });
    auto start = Clock::now();
    EXPECT_EQ(speech->speak(text, limit), SpeechService::Result::Spoken);
    EXPECT_GE(since(start), milliseconds(3400));
    resumer.join();

    speechd->stopModules();
    std::thread stopper([] {
        std::this_thread::sleep_for(milliseconds(200));
        speechd->stop();
    });
    start = Clock::now();
    EXPECT_EQ(speech->speak(text, limit), SpeechService::Result::TimedOut);
    const milliseconds took = since(start);
    stopper.join();
    EXPECT_LT(took, expected + milliseconds(2500)) << "its own limit: " << limit.count() << " ms";
}

// A long session of read-outs, each after a help text that was cut off: the
// connection keeps a few records of phrases, not one for each.
TEST_F(OwnSpeech, ALongSessionKeepsAFewRecordsOfPhrases) {
    auto speech = open();
    for (int key = 0; key < 40; ++key) {
        ASSERT_TRUE(speech->start("the help text"));
        speech->cancel();
        ASSERT_EQ(speech->speak("band", milliseconds(3000)), SpeechService::Result::Spoken) << "key " << key;
    }
    EXPECT_LE(keptPhraseRecords(*speech), 20u);
}

// The numbers of the threads of this process but the main one, and whether
// each blocks SIGINT and SIGTERM (from /proc/self/task/N/status).
std::vector<std::pair<int, bool>> otherThreads() {
    std::vector<std::pair<int, bool>> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const int tid = std::stoi(entry.path().filename().string());
        if (tid == ::getpid()) {
            continue;
        }
        std::ifstream status(entry.path() / "status");
        std::string line;
        unsigned long long blocked = 0;
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) == 0) {
                blocked = std::stoull(line.substr(7), nullptr, 16);
            }
        }
        const unsigned long long close = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
        threads.emplace_back(tid, (blocked & close) == close);
    }
    return threads;
}

// Ctrl+C or a TERM from the session while speech is on: the close request
// must reach the main thread, whose event loop acts on it, not the speech
// thread or libspeechd's event thread.
TEST_F(OwnSpeech, CloseSignalsGoToTheMainThreadOnly) {
    auto speech = open();
    ASSERT_EQ(speech->speak("connected", milliseconds(3000)), SpeechService::Result::Spoken);
    const auto threads = otherThreads();
    EXPECT_GE(threads.size(), 2u) << "the connection's thread and libspeechd's";
    for (const auto& [tid, blocked] : threads) {
        EXPECT_TRUE(blocked) << "thread " << tid << " takes SIGINT or SIGTERM";
    }
}

// A service that takes the connection and never answers (the socket of a
// hung speech-dispatcher): the opener gives up after 5 s, and the thread it
// left and its socket end at once rather than staying for the whole run.
TEST(OwnSpeechMute, AnOpenerThatGaveUpLeavesNoThreadOrSocket) {
    ScratchDir dir;
    const std::string path = (dir.path() / "speechd.sock").string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + path).c_str(), 1);
    const std::size_t threadsBefore = otherThreads().size();

    std::string error;
    EXPECT_EQ(openSpeechDispatcher(0, error), nullptr);
    EXPECT_EQ(error, "no answer within 5 s");

    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    timeval wait{1, 0};
    ::setsockopt(accepted, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char first[256];
    ssize_t got = ::read(accepted, first, sizeof first);  // the client's name
    while (got > 0) {
        got = ::read(accepted, first, sizeof first);
    }
    EXPECT_EQ(got, 0) << "the abandoned connection's socket is still open";
    auto start = Clock::now();
    while (otherThreads().size() > threadsBefore && since(start) < milliseconds(1000)) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_EQ(otherThreads().size(), threadsBefore) << "the abandoned connection's threads are still running";
    ::close(accepted);
    ::close(listener);
}

// A BrlAPI port that takes the connection and never answers: brltty stopped
// (SIGSTOP) with its socket still listening. BRLAPI_HOST 127.0.0.1:N is TCP
// port 4101 + N.
class MuteBrltty {
public:
    MuteBrltty() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int n = 100; n < 400 && port_ < 0; ++n) {
            address.sin_port = htons(static_cast<std::uint16_t>(4101 + n));
            if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                port_ = n;
            }
        }
        ::listen(listener_, 4);
        ::setenv("BRLAPI_HOST", ("127.0.0.1:" + std::to_string(port_)).c_str(), 1);
    }
    ~MuteBrltty() { ::close(listener_); }
    bool listening() const { return port_ >= 0; }

private:
    int listener_ = -1;
    int port_ = -1;
};

// The panel started with --braille while brltty does not answer: it starts
// within about a second, a phrase costs the panel nothing, and it ends
// within half a second. The session runs in a child that an alarm ends
// after 5 s, so a wait without a limit fails the test instead of hanging it.
TEST(OwnBraille, ABrlttyThatNeverAnswersHoldsNeitherTheStartNorTheEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MuteBrltty brltty;
    ASSERT_TRUE(brltty.listening());
    EXPECT_EXIT(
        {
            ::alarm(5);
            std::string error;
            auto start = Clock::now();
            auto braille = openBraille(error, [](const std::string&) {});
            const milliseconds opening = since(start);
            start = Clock::now();
            if (braille) {
                braille->show("seven point one megahertz LSB");
                braille->show("band");
            }
            const milliseconds showing = since(start);
            start = Clock::now();
            braille.reset();
            const milliseconds ending = since(start);
            std::fprintf(stderr, "opened %s in %lld ms, two phrases in %lld ms, ended in %lld ms\n",
                         error.empty() ? "" : error.c_str(), static_cast<long long>(opening.count()),
                         static_cast<long long>(showing.count()), static_cast<long long>(ending.count()));
            const bool inTime =
                opening < milliseconds(1500) && showing < milliseconds(50) && ending < milliseconds(900);
            std::exit(error.empty() && inTime ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorlin::posix
