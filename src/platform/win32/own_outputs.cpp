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
#include <cstdio>
#include <cwchar>

#include "platform/spoken_platform.h"
#include "platform/spoken_words.h"
#include "platform/win32/engine_thread.h"
#include "platform/win32/win32_platform.h"

namespace vorlin::win32 {

namespace {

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

// Every call of the controller client is an RPC to NVDA without a time
// limit, "is it running" included: all are made on an engine's thread.
class NvdaEngine : public Engine {
public:
    explicit NvdaEngine(std::shared_ptr<NvdaClient> client) : client_(std::move(client)) {}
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
    // NVDA shows a message for its own message time and then the focus again.
    void show(const std::wstring& text) override { client_->brailleMessage(text.c_str()); }

private:
    std::shared_ptr<NvdaClient> client_;
};

// Made on the engine's thread: NVDA is asked there whether it runs, when
// no other engine of it has asked yet.
EngineFactory nvdaFactory(std::shared_ptr<NvdaClient> client, bool askRunning) {
    return [client = std::move(client), askRunning](std::string& error) -> std::unique_ptr<Engine> {
        if (askRunning && client->testIfRunning() != 0) {
            error = "NVDA is not running";
            return nullptr;
        }
        return std::make_unique<NvdaEngine>(client);
    };
}

// ---- SAPI

class SapiEngine : public Engine {
public:
    explicit SapiEngine(ISpVoice* voice) : voice_(voice) {}
    ~SapiEngine() override { voice_->Release(); }
    bool say(const std::wstring& text, bool wait) override {
        const DWORD flags = SPF_IS_NOT_XML | (wait ? 0 : SPF_ASYNC);
        return SUCCEEDED(voice_->Speak(text.c_str(), flags, nullptr));
    }
    void stop() override { voice_->Speak(nullptr, SPF_PURGEBEFORESPEAK | SPF_ASYNC, nullptr); }
    void show(const std::wstring&) override {}

private:
    ISpVoice* voice_;
};

// Whether a SAPI voice speaks the primary language of language: its
// "Language" attribute lists hexadecimal LANGIDs ("407", "409;9").
bool voiceSpeaks(ISpObjectToken* token, LANGID language) {
    ISpDataKey* attributes = nullptr;
    if (FAILED(token->OpenKey(L"Attributes", &attributes)) || attributes == nullptr) {
        return false;
    }
    wchar_t* value = nullptr;
    bool speaks = false;
    if (SUCCEEDED(attributes->GetStringValue(L"Language", &value)) && value != nullptr) {
        for (wchar_t* at = value; *at != L'\0';) {
            wchar_t* end = nullptr;
            const unsigned long id = std::wcstoul(at, &end, 16);
            if (end == at) {
                break;
            }
            speaks = speaks || PRIMARYLANGID(static_cast<LANGID>(id)) == PRIMARYLANGID(language);
            at = *end == L';' ? end + 1 : end;
        }
        CoTaskMemFree(value);
    }
    attributes->Release();
    return speaks;
}

// The operator's default voice when it speaks the spoken language, else the
// first installed voice that does; the default when none does.
void useVoiceOfSpokenLanguage(ISpVoice* voice, ISpObjectToken* current) {
    const std::string_view code = spokenLanguage();
    const std::wstring name(code.begin(), code.end());
    const LANGID language = LANGIDFROMLCID(LocaleNameToLCID(name.c_str(), 0));
    if (language == 0 || voiceSpeaks(current, language)) {
        return;
    }
    ISpObjectTokenCategory* category = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SpObjectTokenCategory, nullptr, CLSCTX_ALL, IID_ISpObjectTokenCategory,
                                reinterpret_cast<void**>(&category))) ||
        category == nullptr) {
        return;
    }
    IEnumSpObjectTokens* tokens = nullptr;
    if (SUCCEEDED(category->SetId(SPCAT_VOICES, FALSE)) &&
        SUCCEEDED(category->EnumTokens(nullptr, nullptr, &tokens)) && tokens != nullptr) {
        ISpObjectToken* token = nullptr;
        while (tokens->Next(1, &token, nullptr) == S_OK && token != nullptr) {
            const bool found = voiceSpeaks(token, language) && SUCCEEDED(voice->SetVoice(token));
            token->Release();
            token = nullptr;
            if (found) {
                break;
            }
        }
        tokens->Release();
    }
    category->Release();
}

std::unique_ptr<Engine> makeSapiEngine(int rate, std::string& error) {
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
    useVoiceOfSpokenLanguage(voice, token);
    token->Release();
    // SAPI's rates run from -10 to 10.
    voice->SetRate(rate / 10);
    return std::make_unique<SapiEngine>(voice);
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
    if (options.speech == "speech-dispatcher") {
        warn("--speech speech-dispatcher is for Linux; on Windows it takes recordings, nvda or sapi");
        return nullptr;
    }
    const int rate = std::clamp(options.speechRate, -100, 100);
    // The backend first: the window's thread waits for each phrase while it
    // goes on looking at its messages, as it does for a recording.
    auto backend = std::make_unique<Win32Platform>(nullptr);
    Win32Platform* window = backend.get();
    const EngineWaiter waiter = [window](HANDLE object, DWORD milliseconds) {
        return window->waitWithMessages(object, milliseconds);
    };
    OwnOutputs outputs;
    // NVDA's speech and its braille on threads of their own: a braille
    // message that hangs does not stop the speech.
    if (options.speech == "nvda" || options.braille) {
        std::string error;
        std::shared_ptr<EngineThread> speech;
        std::shared_ptr<EngineThread> braille;
        if (auto client = loadNvdaClient(error)) {
            if (options.speech == "nvda") {
                speech = startEngine(nvdaFactory(client, true), kEngineStartLimit, error);
            }
            if (speech || options.speech != "nvda") {
                braille = startEngine(nvdaFactory(client, !speech), kEngineStartLimit, error);
            }
        }
        if (speech) {
            outputs.speech = speechOf(std::move(speech), "NVDA", rate, waiter);
        }
        if (braille) {
            outputs.braille = brailleOf(std::move(braille));
        }
        if (!outputs.speech && !outputs.braille) {
            warn("NVDA: " + error + "; " +
                 (options.speech == "nvda" ? "speaking with the recordings" : "going on without braille"));
        }
    }
    if (options.speech == "sapi") {
        std::string error;
        auto sapi = startEngine([rate](std::string& reason) { return makeSapiEngine(rate, reason); },
                                kEngineStartLimit, error);
        if (sapi) {
            outputs.speech = speechOf(std::move(sapi), "SAPI", rate, waiter);
        } else {
            warn("SAPI: " + error + "; speaking with the recordings");
        }
    }
    auto spoken = wrapWithOwnOutputs(std::move(backend), std::move(outputs), options, programName(), nullptr);
    if (!spoken->logOk()) {
        std::fprintf(stderr, "cannot write the speech log %s\n", options.speechLogPath.c_str());
        return nullptr;
    }
    return spoken;
}

}  // namespace vorlin::win32
