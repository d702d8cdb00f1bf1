// Sound, text files, date and time, the console, and the backend's creation.
#include "platform/win32/win32_platform.h"

#include <mmsystem.h>

#include <memory>
#include <utility>

#include "platform/spoken_words.h"
#include "platform/wave_duration.h"
#include "platform/win32/own_outputs.h"

namespace vorlin::win32 {

namespace {

std::string::size_type nameStart(const std::string& path) {
    const auto cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? 0 : cut + 1;
}

}  // namespace

std::string waveFileName(const std::string& path) {
    if (path.find('.', nameStart(path)) == std::string::npos) {
        return path + ".wav";
    }
    return path;
}

std::string promptNameOf(const std::string& path) {
    return path.substr(nameStart(path));
}

namespace {

// The path in the ANSI code page that PlaySoundA and fopen take; empty when
// a character of it has no place there.
std::string ansiText(const std::wstring& wide) {
    // A code page of UTF-8 holds every character, and refuses to be asked.
    BOOL lossy = FALSE;
    BOOL* lossyFlag = GetACP() == CP_UTF8 ? nullptr : &lossy;
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, lossyFlag);
    if (size <= 1 || lossy) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size - 1));
    return text;
}

bool isFile(const std::string& name) {
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::string installedVoiceFolder() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    std::wstring folder(self, length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    // English in wave\ beside the programs, every other language in
    // voices\LANG (the language chosen at start).
    const std::string_view language = spokenLanguage();
    if (language == "en") {
        folder += L"wave";
    } else {
        folder += L"voices\\";
        folder.append(language.begin(), language.end());
    }
    std::string text = ansiText(folder);
    if (text.empty()) {
        // A user name in another script than the system's code page: the
        // short name is plain ASCII where the volume keeps short names.
        wchar_t shortName[MAX_PATH];
        const DWORD shortLength = GetShortPathNameW(folder.c_str(), shortName, MAX_PATH);
        if (shortLength > 0 && shortLength < MAX_PATH) {
            text = ansiText(std::wstring(shortName, shortLength));
        }
    }
    return text;
}

std::string promptFile(const std::string& path, const std::string& installedFolder) {
    const std::string own = waveFileName(path);
    if (installedFolder.empty() || isFile(own)) {
        return own;
    }
    const std::string installed = installedFolder + "\\" + waveFileName(promptNameOf(path));
    return isFile(installed) ? installed : own;
}

Win32Platform::Win32Platform(std::FILE* speechLog, std::string installedVoice)
    : installedVoice_(std::move(installedVoice)),
      speechLog_(speechLog),
      start_(std::chrono::steady_clock::now()) {}

Win32Platform::~Win32Platform() {
    closeWindow();
    for (int port = 1; port <= kMaxPorts; ++port) {
        comClose(port);
    }
    if (speechLog_ != nullptr) {
        std::fclose(speechLog_);
    }
}

// ---- Sound

void Win32Platform::logPrompt(const std::string& path, bool background) {
    if (speechLog_ == nullptr) {
        return;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
            .count();
    std::fprintf(speechLog_, "%lld\t%s%s\n", static_cast<long long>(ms), promptNameOf(path).c_str(),
                 background ? "\tbackground" : "");
    std::fflush(speechLog_);
}

namespace {

// Plays a recording to its end on the thread that calls it.
void playToEnd(const std::string& file) {
    if (PlaySoundA(file.c_str(), nullptr, SND_FILENAME | SND_NODEFAULT | SND_SYNC)) {
        return;
    }
    // Without a sound device a recording still takes its playing time: the
    // "delay" recording is the program's wait for the radio's answer. A
    // missing or unreadable file returns at once.
    const long ms = waveDurationMs(file);
    if (ms > 0) {
        Sleep(static_cast<DWORD>(ms));
    }
}

DWORD WINAPI playerThread(LPVOID file) {
    playToEnd(*static_cast<const std::string*>(file));
    return 0;
}

}  // namespace

void Win32Platform::playWave(const std::string& path, bool background) {
    logPrompt(path, background);
    const std::string file = promptFile(path, installedVoice_);
    if (background) {
        PlaySoundA(file.c_str(), nullptr, SND_FILENAME | SND_NODEFAULT | SND_ASYNC);
        return;
    }
    // The recording plays on a helper thread while this one waits and keeps
    // looking at the window's queue (waitWithMessages).
    HANDLE player = CreateThread(nullptr, 0, &playerThread, const_cast<std::string*>(&file), 0, nullptr);
    if (player == nullptr) {
        playToEnd(file);
        return;
    }
    waitWithMessages(player, INFINITE);
    WaitForSingleObject(player, INFINITE);
    CloseHandle(player);
}

bool Win32Platform::waitWithMessages(HANDLE object, DWORD milliseconds) {
    // Windows calls a window "Not Responding" when its thread has not looked
    // at its queue for five seconds, and a start-up phrase or a tune wait
    // takes longer; messages sent by other threads (a screen reader's) would
    // wait too. Messages are only looked at, not taken, so keys are handled
    // after the prompt, in the order they came; only repainting is done
    // meanwhile, and messages sent to the window wait their turn (speaking_).
    const bool nested = speaking_;
    speaking_ = true;
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    bool signalled = false;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const ULONGLONG now = GetTickCount64();
            left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        const DWORD woken = MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            signalled = true;
            break;
        }
        if (woken != WAIT_OBJECT_0 + 1) {
            break;
        }
    }
    speaking_ = nested;
    return signalled;
}

// ---- Text files

bool Win32Platform::deleteFile(const std::string& name) {
    return DeleteFileA(name.c_str()) != 0;
}

bool Win32Platform::renameFile(const std::string& from, const std::string& to) {
    // The new content reaches the disk before it takes the old file's name,
    // and the rename itself is written through, so a power cut leaves the old
    // file or the new one, never an empty one.
    HANDLE file =
        CreateFileA(from.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // A file system that cannot flush keeps its old behaviour; one that
    // failed to write keeps the old file.
    const bool flushed = FlushFileBuffers(file) != 0 || GetLastError() == ERROR_INVALID_FUNCTION;
    CloseHandle(file);
    return flushed &&
           MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// ---- Date and time

std::string Win32Platform::currentDate() {
    char text[32] = {};
    if (GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "dd-MM-yyyy", text, sizeof(text)) == 0) {
        return {};
    }
    return text;
}

std::string Win32Platform::currentTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof(text), "%02u:%02u:%02u", static_cast<unsigned>(now.wHour),
                  static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
    return text;
}

// ---- Console of the port finder

void Win32Platform::consoleOpen() {
    // Started from a console the program already has one; AllocConsole then
    // fails and the existing one is used.
    consoleAllocated_ = AllocConsole() != 0;
}

void Win32Platform::consoleWrite(std::string_view text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || text.empty()) {
        return;
    }
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Win32Platform::consoleReadKey() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) {
        return {};
    }
    INPUT_RECORD record{};
    DWORD count = 0;
    if (!PeekConsoleInputA(in, &record, 1, &count) || count == 0) {
        return {};
    }
    if (!ReadConsoleInputA(in, &record, 1, &count) || count == 0) {
        return {};
    }
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) {
        return {};
    }
    FlushConsoleInputBuffer(in);
    const char c = record.Event.KeyEvent.uChar.AsciiChar;
    return c == 0 ? std::string() : std::string(1, c);
}

void Win32Platform::consoleClose() {
    FreeConsole();
    consoleAllocated_ = false;
}

}  // namespace vorlin::win32

namespace vorlin {

std::unique_ptr<Platform> createPlatform(const PlatformOptions& options) {
    if (!options.audioDevice.empty() || options.listAudioDevices) {
        // PlaySound plays on the default output only; the program must not
        // pretend to honour a device choice (prompts could go out on the air).
        std::fprintf(stderr,
                     "--audio-device and --list-audio-devices: on Windows the prompts play on the default "
                     "sound device; choose it in the Sound settings\n");
        return nullptr;
    }
    if (win32::ownOutputsAsked(options)) {
        return win32::createWithOwnOutputs(options);
    }
    std::FILE* speechLog = nullptr;
    if (!options.speechLogPath.empty()) {
        // Binary, so that lines end in LF as on Linux.
        speechLog = std::fopen(options.speechLogPath.c_str(), "wb");
        if (speechLog == nullptr) {
            std::fprintf(stderr, "cannot write the speech log %s\n", options.speechLogPath.c_str());
            return nullptr;
        }
    }
    return std::make_unique<win32::Win32Platform>(speechLog);
}

}  // namespace vorlin
