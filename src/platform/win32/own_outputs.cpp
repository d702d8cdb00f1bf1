#include "platform/win32/own_outputs.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The SAPI GUIDs are defined in this file.
#include <initguid.h>
#include <sapi.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/spoken_platform.h"
#include "platform/win32/win32_platform.h"

namespace vorlin::win32 {

namespace {

std::wstring widen(const std::string& text) {
    std::wstring wide;
    for (unsigned char c : text) {
        wide += static_cast<wchar_t>(c);
    }
    return wide;
}

// What a speech engine does, on the one thread that owns it.
class Speaker {
public:
    virtual ~Speaker() = default;
    // Returns when the phrase has been spoken (wait) or at once; false on failure.
    virtual bool say(const std::wstring& text, bool wait) = 0;
    virtual void stop() = 0;
};

// The engine's calls wait without a limit (a screen reader's RPC, SAPI's
// blocking Speak), so they run on a thread of their own; the program waits
// for that thread with a time limit and never hangs on an engine that went
// quiet. The engine is made on that thread (COM's apartment is per thread).
class ThreadedSpeech : public SpeechService {
public:
    using Factory = std::function<std::unique_ptr<Speaker>(std::string& error)>;

    ThreadedSpeech(std::string name, int rate, Factory factory) : name_(std::move(name)), rate_(rate) {
        state_ = std::make_shared<State>();
        worker_ = std::thread([state = state_, factory = std::move(factory)] { serve(state, factory); });
    }
    ~ThreadedSpeech() override {
        bool stuck = false;
        {
            const std::lock_guard<std::mutex> lock(state_->mutex);
            stuck = state_->busy;
            state_->stopping = true;
        }
        state_->changed.notify_all();
        if (stuck) {
            worker_.detach();
        } else {
            worker_.join();
        }
    }

    // Waits until the engine is made; false, with the reason, when it cannot be.
    bool ready(std::string& error, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(state_->mutex);
        if (!state_->changed.wait_for(lock, limit, [this] { return state_->made || state_->failed; })) {
            error = "no answer within " + std::to_string(limit.count()) + " ms";
            return false;
        }
        error = state_->error;
        return state_->made;
    }

    std::string name() const override { return name_; }

    Result speak(const std::string& text, std::chrono::milliseconds timeout) override {
        std::unique_lock<std::mutex> lock(state_->mutex);
        if (state_->failed) {
            return Result::Failed;
        }
        const std::uint64_t number = ++state_->asked;
        state_->jobs.push_back(Job{Job::Kind::Say, widen(text), number});
        state_->changed.notify_all();
        const bool done =
            state_->changed.wait_for(lock, timeout, [&] { return state_->failed || state_->done >= number; });
        if (state_->failed) {
            return Result::Failed;
        }
        return done ? Result::Spoken : Result::TimedOut;
    }

    bool start(const std::string& text) override {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->failed) {
            return false;
        }
        state_->jobs.push_back(Job{Job::Kind::Start, widen(text), 0});
        state_->changed.notify_all();
        return true;
    }

    void cancel() override {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->jobs.push_back(Job{Job::Kind::Stop, std::wstring(), 0});
        state_->changed.notify_all();
    }

    std::chrono::milliseconds expectedLength(const std::string& text) const override {
        const auto base = SpeechService::expectedLength(text);
        return rate_ < 0 ? base * (100 - rate_) / 100 : base;
    }

    std::string lastError() const override {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->error;
    }

private:
    struct Job {
        enum class Kind { Say, Start, Stop };
        Kind kind;
        std::wstring text;
        std::uint64_t number;
    };
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> jobs;
        bool made = false;
        bool failed = false;
        bool busy = false;
        bool stopping = false;
        std::string error;
        std::uint64_t asked = 0;
        std::uint64_t done = 0;
    };

    static void serve(const std::shared_ptr<State>& state, const Factory& factory) {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        std::string error;
        std::unique_ptr<Speaker> speaker = factory(error);
        std::unique_lock<std::mutex> lock(state->mutex);
        if (!speaker) {
            state->failed = true;
            state->error = error;
            state->changed.notify_all();
            lock.unlock();
            CoUninitialize();
            return;
        }
        state->made = true;
        state->changed.notify_all();
        while (true) {
            state->changed.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
            if (state->stopping) {
                break;
            }
            const Job job = state->jobs.front();
            state->jobs.pop_front();
            state->busy = true;
            lock.unlock();
            bool ok = true;
            if (job.kind == Job::Kind::Stop) {
                speaker->stop();
            } else {
                ok = speaker->say(job.text, job.kind == Job::Kind::Say);
            }
            lock.lock();
            state->busy = false;
            if (!ok) {
                state->failed = true;
                state->error = "the phrase was refused";
            }
            if (job.kind == Job::Kind::Say) {
                state->done = job.number;
            }
            state->changed.notify_all();
        }
        lock.unlock();
        speaker.reset();
        CoUninitialize();
    }

    std::string name_;
    int rate_;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

// ---- NVDA's controller client

using TestIfRunning = unsigned long(__stdcall*)();
using SpeakText = unsigned long(__stdcall*)(const wchar_t*);
using SpeakSsml = unsigned long(__stdcall*)(const wchar_t*, int, int, unsigned char);
using CancelSpeech = unsigned long(__stdcall*)();
using BrailleMessage = unsigned long(__stdcall*)(const wchar_t*);

struct NvdaClient {
    HMODULE module = nullptr;
    TestIfRunning testIfRunning = nullptr;
    SpeakText speakText = nullptr;
    SpeakSsml speakSsml = nullptr;  // NVDA 2024.1 and later: can wait for the end
    CancelSpeech cancelSpeech = nullptr;
    BrailleMessage brailleMessage = nullptr;
};

// The DLL beside the program, by its full path: never one found on the
// search path or in the working folder, which someone else may have put there.
std::shared_ptr<NvdaClient> loadNvdaClient(std::string& error) {
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        error = "cannot find the program's folder";
        return nullptr;
    }
    std::wstring path(program, length);
    path.erase(path.find_last_of(L"\\/") + 1);
    path += kNvdaClientDll;
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        error = "nvdaControllerClient.dll is not in the program's folder";
        return nullptr;
    }
    auto client = std::make_shared<NvdaClient>();
    client->module = module;
    client->testIfRunning = reinterpret_cast<TestIfRunning>(
        reinterpret_cast<void*>(GetProcAddress(module, "nvdaController_testIfRunning")));
    client->speakText = reinterpret_cast<SpeakText>(
        reinterpret_cast<void*>(GetProcAddress(module, "nvdaController_speakText")));
    client->speakSsml = reinterpret_cast<SpeakSsml>(
        reinterpret_cast<void*>(GetProcAddress(module, "nvdaController_speakSsml")));
    client->cancelSpeech = reinterpret_cast<CancelSpeech>(
        reinterpret_cast<void*>(GetProcAddress(module, "nvdaController_cancelSpeech")));
    client->brailleMessage = reinterpret_cast<BrailleMessage>(
        reinterpret_cast<void*>(GetProcAddress(module, "nvdaController_brailleMessage")));
    if (client->testIfRunning == nullptr || client->speakText == nullptr || client->cancelSpeech == nullptr ||
        client->brailleMessage == nullptr) {
        error = "nvdaControllerClient.dll lacks the controller functions";
        return nullptr;
    }
    if (client->testIfRunning() != 0) {
        error = "NVDA is not running";
        return nullptr;
    }
    return client;
}

// Text inside SSML: the characters SSML gives a meaning are escaped.
std::wstring ssmlOf(const std::wstring& text) {
    std::wstring ssml = L"<speak>";
    for (wchar_t c : text) {
        switch (c) {
            case L'&':
                ssml += L"&amp;";
                break;
            case L'<':
                ssml += L"&lt;";
                break;
            case L'>':
                ssml += L"&gt;";
                break;
            default:
                ssml += c;
        }
    }
    return ssml + L"</speak>";
}

class NvdaSpeaker : public Speaker {
public:
    explicit NvdaSpeaker(std::shared_ptr<NvdaClient> client) : client_(std::move(client)) {}
    bool say(const std::wstring& text, bool wait) override {
        if (client_->speakSsml != nullptr) {
            // Symbol level and priority as the user has them; synchronous
            // when waited for.
            return client_->speakSsml(ssmlOf(text).c_str(), -1, 0, wait ? 0 : 1) == 0;
        }
        // An older client cannot wait for the end: the phrase's expected
        // length stands in for it.
        if (client_->speakText(text.c_str()) != 0) {
            return false;
        }
        if (wait) {
            Sleep(static_cast<DWORD>(text.size() * kMillisecondsPerCharacter));
        }
        return true;
    }
    void stop() override { client_->cancelSpeech(); }

private:
    std::shared_ptr<NvdaClient> client_;
};

class NvdaBraille : public BrailleOutput {
public:
    explicit NvdaBraille(std::shared_ptr<NvdaClient> client) : client_(std::move(client)) {}
    // NVDA shows a message for its own message time and then the focus again.
    void show(const std::string& text) override { client_->brailleMessage(widen(text).c_str()); }

private:
    std::shared_ptr<NvdaClient> client_;
};

// ---- SAPI

class SapiSpeaker : public Speaker {
public:
    explicit SapiSpeaker(ISpVoice* voice) : voice_(voice) {}
    ~SapiSpeaker() override { voice_->Release(); }
    bool say(const std::wstring& text, bool wait) override {
        const DWORD flags = SPF_IS_NOT_XML | (wait ? 0 : SPF_ASYNC);
        return SUCCEEDED(voice_->Speak(text.c_str(), flags, nullptr));
    }
    void stop() override { voice_->Speak(nullptr, SPF_PURGEBEFORESPEAK | SPF_ASYNC, nullptr); }

private:
    ISpVoice* voice_;
};

std::unique_ptr<Speaker> makeSapiSpeaker(int rate, std::string& error) {
    ISpVoice* voice = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                                reinterpret_cast<void**>(&voice))) ||
        voice == nullptr) {
        error = "no SAPI voice";
        return nullptr;
    }
    ISpObjectToken* token = nullptr;
    if (FAILED(voice->GetVoice(&token)) || token == nullptr) {
        voice->Release();
        error = "no SAPI voice installed";
        return nullptr;
    }
    token->Release();
    // SAPI's rates run from -10 to 10.
    voice->SetRate(rate / 10);
    return std::make_unique<SapiSpeaker>(voice);
}

// "vorlin" or "kestrava", to start each message.
std::string programName() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, length < MAX_PATH ? length : 0);
    name.erase(0, name.find_last_of("\\/") + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) {
        name.resize(name.size() - 4);
    }
    return name.empty() ? "vorlin" : name;
}

void warn(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName().c_str(), message.c_str());
    std::fflush(stderr);
}

}  // namespace

bool ownOutputsAsked(const PlatformOptions& options) {
    return options.speech != "recordings" || options.braille;
}

std::unique_ptr<Platform> createWithOwnOutputs(const PlatformOptions& options) {
    const int rate = std::clamp(options.speechRate, -100, 100);
    OwnOutputs outputs;
    std::shared_ptr<NvdaClient> nvda;
    if (options.speech == "nvda" || options.braille) {
        std::string error;
        nvda = loadNvdaClient(error);
        if (!nvda) {
            warn("NVDA: " + error + "; " +
                 (options.speech == "nvda" ? "speaking with the recordings" : "going on without braille"));
        }
    }
    if (options.speech == "nvda" && nvda) {
        outputs.speech = std::make_unique<ThreadedSpeech>(
            "NVDA", rate, [nvda](std::string&) { return std::make_unique<NvdaSpeaker>(nvda); });
    } else if (options.speech == "sapi") {
        auto sapi = std::make_unique<ThreadedSpeech>(
            "SAPI", rate, [rate](std::string& error) { return makeSapiSpeaker(rate, error); });
        std::string error;
        if (sapi->ready(error, std::chrono::seconds(5))) {
            outputs.speech = std::move(sapi);
        } else {
            warn("SAPI: " + error + "; speaking with the recordings");
        }
    } else if (options.speech == "speech-dispatcher") {
        warn("--speech speech-dispatcher is for Linux; on Windows it takes recordings, nvda or sapi");
        return nullptr;
    }
    if (nvda) {
        outputs.braille = std::make_unique<NvdaBraille>(nvda);
    }
    auto spoken = wrapWithOwnOutputs(std::make_unique<Win32Platform>(nullptr), std::move(outputs), options,
                                     programName(), nullptr);
    if (!spoken->logOk()) {
        std::fprintf(stderr, "cannot write the speech log %s\n", options.speechLogPath.c_str());
        return nullptr;
    }
    return spoken;
}

}  // namespace vorlin::win32
