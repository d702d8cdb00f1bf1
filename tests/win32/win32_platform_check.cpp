// Checks the Windows backend on a real Windows API (Wine or Windows): files,
// date and time, sound and the speech log, the window's messages, and, with
// --serial N, a COM port whose far end echoes every byte back. With
// --unplug-request FILE that device is unplugged and plugged in again: the
// check creates FILE, the device's keeper removes it once the device is gone
// and brings a new one back at the same COM number soon after. With
// --stall-serial N, COM N is a device that does not read until the check
// creates the file given with --drain-request (default drain.request). With
// --watch-serial M as well (a second echoing device), the watch for bytes
// on COM N and COM M, and the two ports used from two threads at once;
// with --watch-only, that and nothing else.
//   win32_platform_check [--serial N] [--unplug-request FILE] [--watch-serial M] [--watch-only]
//                        [--stall-serial N] [--drain-request FILE] [--speech-log FILE]
// Prints one line per check and exits with the number of failed checks.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/engine_thread.h"
#include "platform/win32/win32_platform.h"

namespace {

using vorlin::Platform;
using vorlin::win32::Win32Platform;
using Clock = std::chrono::steady_clock;

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) {
        ++failures;
    }
}

long msSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string readWhole(const std::string& name) {
    std::string content;
    if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
        char chunk[512];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
            content.append(chunk, n);
        }
        std::fclose(f);
    }
    return content;
}

void writeWhole(const std::string& name, const std::string& content) {
    if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
}

std::string le32(unsigned v) {
    std::string w;
    for (int i = 0; i < 4; ++i) {
        w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return w;
}

// 8-bit mono PCM at 8000 bytes a second: "fmt " chunk, then `extra` chunks,
// then a "data" chunk claiming `claimed` bytes and holding `held`.
std::string waveBytes(unsigned claimed, unsigned held, const std::string& extra = "") {
    std::string fmt = "fmt " + le32(16);
    fmt += std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(8000) + std::string("\x01\x00\x08\x00", 4);
    std::string body =
        "WAVE" + fmt + extra + "data" + le32(claimed) + std::string(held, static_cast<char>(0x80));
    return "RIFF" + le32(static_cast<unsigned>(body.size())) + body;
}

// A silent recording of the given length.
void writeSilence(const std::string& name, int milliseconds) {
    const unsigned bytes = 8000u * static_cast<unsigned>(milliseconds) / 1000u;
    writeWhole(name, waveBytes(bytes, bytes));
}

void checkWaveDurations() {
    struct Case {
        const char* what;
        std::string bytes;
        long expected;
    };
    const Case cases[] = {
        {"a 250 ms recording", waveBytes(2000, 2000), 250},
        {"an odd-sized chunk before the sound",
         waveBytes(800, 800, "LIST" + le32(3) + "abc" + std::string(1, '\0')), 100},
        {"a header claiming 10 s over 200 ms of sound", waveBytes(80000, 1600), 200},
        {"a chunk claiming 4 GB", "RIFF" + le32(100) + "WAVE" + "junk" + le32(0xFFFFFFFEu) + "abcd", -1},
        {"no sound chunk", "RIFF" + le32(4) + "WAVE", -1},
        {"not a recording", "hello, world", -1},
    };
    for (const Case& c : cases) {
        writeWhole("duration.wav", c.bytes);
        const long got = vorlin::win32::waveDurationMs("duration.wav");
        check(got == c.expected,
              std::string("playing time of ") + c.what + ": " + std::to_string(got) + " ms");
    }
    DeleteFileA("duration.wav");
    check(vorlin::win32::waveDurationMs("no-such.wav") == -1, "playing time of a missing file: none");
}

void checkNames() {
    using vorlin::win32::comDeviceName;
    using vorlin::win32::waveFileName;
    check(comDeviceName(1) == "COM1" && comDeviceName(9) == "COM9", "ports 1..9 are opened as COMn");
    check(comDeviceName(10) == "\\\\.\\COM10" && comDeviceName(256) == "\\\\.\\COM256",
          "ports from 10 on are opened as \\\\.\\COMn");
    check(waveFileName("wave\\point") == "wave\\point.wav", "a name without extension gains .wav");
    check(waveFileName("wave\\usb.wav") == "wave\\usb.wav" && waveFileName("wave\\s.wav") == "wave\\s.wav",
          "a name with .wav is kept");
    check(vorlin::win32::promptNameOf("wave\\Keyer") == "Keyer", "the speech log names the prompt as asked");
}

void checkFiles(Platform& p) {
    int h = 0;
    check(!p.openText(h, "no-such-file.txt", 'R') && h == 0, "'R' of a missing file fails, handle stays 0");
    int w = 0;
    check(p.openText(w, "check.txt", 'W') && w != 0, "'W' creates a file");
    p.writeLine(w, "first");
    // Written lines are flushed at once: another reader sees them.
    check(readWhole("check.txt") == "first\r\n", "writeLine writes CR LF and flushes");
    p.closeText(w);
    check(w == 0, "closeText sets the handle to 0");
    check(p.openText(w, "check.txt", 'A'), "'A' opens an existing file");
    p.writeLine(w, "second");
    p.closeText(w);
    check(readWhole("check.txt") == "first\r\nsecond\r\n", "'A' appends at the end");

    writeWhole("lines.txt", "crlf\r\ncr\rlf\n\n" + std::string(300, 'x') + "\r\nlast");
    check(p.openText(h, "lines.txt", 'R'), "'R' opens an existing file");
    // Another writer may have the file open meanwhile.
    int other = 0;
    check(p.openText(other, "lines.txt", 'A'), "a file open for reading can be opened for writing too");
    p.closeText(other);
    std::vector<std::string> lines;
    std::string line;
    while (p.readLine(h, line)) {
        lines.push_back(line);
    }
    check(lines.size() == 6 && lines[0] == "crlf" && lines[1] == "cr" && lines[2] == "lf" &&
              lines[3].empty() && lines[4] == std::string(255, 'x') && lines[5] == "last",
          "readLine splits at CR LF, CR and LF, cuts at 255, returns a last line without break");
    check(line.empty(), "at the end of the file the buffer is empty");
    p.closeText(h);
    line = "kept";
    check(!p.readLine(0, line) && line == "kept", "readLine with handle 0 leaves the buffer");

    writeWhole("from.txt", "new\r\n");
    writeWhole("to.txt", "old\r\n");
    check(p.renameFile("from.txt", "to.txt") && readWhole("to.txt") == "new\r\n",
          "renameFile replaces the target");
    check(!p.renameFile("from.txt", "to.txt"), "renameFile of a missing file fails");
    check(p.deleteFile("to.txt") && !p.deleteFile("to.txt"), "deleteFile deletes once");
    p.deleteFile("check.txt");
    p.deleteFile("lines.txt");
}

void checkDateTime(Platform& p) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char expected[16];
    std::snprintf(expected, sizeof(expected), "%02u-%02u-%04u", static_cast<unsigned>(now.wDay),
                  static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wYear));
    const std::string date = p.currentDate();
    check(date == expected, "currentDate is dd-MM-yyyy: " + date);
    const std::string time = p.currentTime();
    check(time.size() == 8 && time[2] == ':' && time[5] == ':' && time.substr(0, 2) <= "23",
          "currentTime is HH:mm:ss: " + time);
}

void checkSound(Platform& p, const std::string& speechLog) {
    CreateDirectoryA("wave", nullptr);
    writeSilence("wave\\pause.wav", 400);
    auto start = Clock::now();
    p.playWave("wave\\nothing-here", false);
    check(msSince(start) < 300, "a missing recording returns at once");
    // The first sound of a process may take long to start (Wine sets up its
    // audio then); the second shows the playing time.
    start = Clock::now();
    p.playWave("wave\\pause", false);
    std::printf("info first 400 ms recording took %ld ms\n", msSince(start));
    start = Clock::now();
    p.playWave("wave\\pause", false);
    const long took = msSince(start);
    check(took >= 350 && took < 3000,
          "a recording plays to its end (400 ms took " + std::to_string(took) + ")");
    start = Clock::now();
    p.playWave("wave\\PAUSE.wav", true);
    check(msSince(start) < 300, "a background recording returns at once");
    p.playWave("wave\\nothing-here", false);
    if (!speechLog.empty()) {
        const std::string log = readWhole(speechLog);
        std::vector<std::string> names;
        std::size_t pos = 0;
        bool timed = true;
        while (pos < log.size()) {
            const std::size_t end = log.find('\n', pos);
            const std::string row = log.substr(pos, end - pos);
            const std::size_t tab = row.find('\t');
            timed =
                timed && tab != std::string::npos && tab > 0 && row.find_first_not_of("0123456789") == tab;
            names.push_back(tab == std::string::npos ? row : row.substr(tab + 1));
            pos = end == std::string::npos ? log.size() : end + 1;
        }
        check(timed && names == std::vector<std::string>{"nothing-here", "pause", "pause",
                                                         "PAUSE.wav\tbackground", "nothing-here"},
              "the speech log has one line per prompt, as asked, flushed at once");
    }
    DeleteFileA("wave\\pause.wav");
    RemoveDirectoryA("wave");
}

// Prompts missing from the working folder's wave\ come, one by one, from
// the voice installed beside the program; the operator's own recordings win.
void checkInstalledVoice() {
    CreateDirectoryA("wave", nullptr);
    CreateDirectoryA("installed", nullptr);
    CreateDirectoryA("installed\\wave", nullptr);
    writeSilence("wave\\mine.wav", 100);
    writeSilence("installed\\wave\\mine.wav", 100);
    writeSilence("installed\\wave\\only.wav", 400);
    struct Case {
        const char* what;
        const char* path;
        const char* installed;
        const char* expected;
    };
    const Case cases[] = {
        {"the working folder's recording wins", "wave\\mine", "installed\\wave", "wave\\mine.wav"},
        {"a prompt only installed plays from there", "wave\\only", "installed\\wave",
         "installed\\wave\\only.wav"},
        {"a name asked with .wav is found there too", "wave\\only.wav", "installed\\wave",
         "installed\\wave\\only.wav"},
        {"a prompt in neither folder keeps its own name", "wave\\none", "installed\\wave", "wave\\none.wav"},
        {"without an installed voice the working folder only", "wave\\only", "", "wave\\only.wav"},
    };
    for (const Case& c : cases) {
        const std::string got = vorlin::win32::promptFile(c.path, c.installed);
        check(got == c.expected, std::string("prompt file: ") + c.what + " (" + got + ")");
    }
    {
        Win32Platform p(nullptr, "installed\\wave");
        const auto start = Clock::now();
        p.playWave("wave\\only", false);
        const long took = msSince(start);
        check(took >= 350 && took < 3000,
              "playWave plays the installed recording (400 ms took " + std::to_string(took) + ")");
    }
    const std::string folder = vorlin::win32::installedVoiceFolder();
    const std::string suffix = "\\wave";
    const bool named = folder.size() > suffix.size() && folder.ends_with(suffix);
    const DWORD self =
        named ? GetFileAttributesA((folder.substr(0, folder.size() - 4) + "win32_platform_check.exe").c_str())
              : INVALID_FILE_ATTRIBUTES;
    check(named && self != INVALID_FILE_ATTRIBUTES,
          "the installed voice is wave\\ beside the program: " + folder);
    DeleteFileA("wave\\mine.wav");
    DeleteFileA("installed\\wave\\mine.wav");
    DeleteFileA("installed\\wave\\only.wav");
    RemoveDirectoryA("installed\\wave");
    RemoveDirectoryA("installed");
    RemoveDirectoryA("wave");
}

// An engine that stands in for a screen reader or a voice: each call is
// written down as it ends; a phrase waited for takes sayMs; a call can be
// held inside the engine until `release` is set, as an engine that went
// quiet holds it.
struct StandIn {
    std::mutex mutex;
    std::vector<std::string> calls;
    int sayMs = 0;
    std::string holdIn;  // "make", "stop", "show" or empty
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Set once a call is held.
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);

    void hold(const std::string& where) {
        if (holdIn == where) {
            SetEvent(held);
            WaitForSingleObject(release, INFINITE);
        }
    }
    void note(const std::string& call) {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
    std::vector<std::string> noted() {
        const std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // Waits until `count` calls are written down (at most two seconds).
    bool await(std::size_t count) {
        const auto start = Clock::now();
        while (noted().size() < count && msSince(start) < 2000) {
            Sleep(10);
        }
        return noted().size() >= count;
    }
    vorlin::win32::EngineFactory factory() {
        return [this](std::string&) -> std::unique_ptr<vorlin::win32::Engine> {
            hold("make");
            return std::make_unique<Engine>(*this);
        };
    }
    struct Engine : vorlin::win32::Engine {
        explicit Engine(StandIn& standIn) : in(standIn) {}
        static std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
        bool say(const std::wstring& text, bool wait) override {
            if (wait) {
                Sleep(static_cast<DWORD>(in.sayMs));
            }
            in.note((wait ? "say " : "start ") + narrow(text));
            return true;
        }
        void stop() override {
            in.hold("stop");
            in.note("stop");
        }
        void show(const std::wstring& text) override {
            in.hold("show");
            in.note("show " + narrow(text));
        }
        StandIn& in;
    };
};

// Runs `work` on a thread of its own and waits at most `limit` ms for it:
// the milliseconds it took, or -1 when it had not ended by then (the thread
// is left to the end of the process).
long runWithLimit(std::function<void()> work, DWORD limit) {
    auto* job = new std::function<void()>(std::move(work));
    const auto start = Clock::now();
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID arg) -> DWORD {
            (*static_cast<std::function<void()>*>(arg))();
            return 0;
        },
        job, 0, nullptr);
    const bool ended = WaitForSingleObject(thread, limit) == WAIT_OBJECT_0;
    const long took = msSince(start);
    CloseHandle(thread);
    if (ended) {
        delete job;
    }
    return ended ? took : -1;
}

// The engines' threads: the program never waits for one without a limit.
void checkEngineThreads() {
    using namespace vorlin::win32;
    {
        // A voice whose creation never answers (SAPI's, hanging): the start
        // gives up at its limit and the program goes on.
        // Kept for the process's life, as the thread it holds is.
        auto* standIn = new StandIn;
        standIn->holdIn = "make";
        std::string error;
        bool made = true;
        const long took = runWithLimit(
            [&] { made = startEngine(standIn->factory(), std::chrono::milliseconds(300), error) != nullptr; },
            5000);
        check(took >= 0 && took < 1300 && !made && error == "no answer within 300 ms",
              "an engine whose creation hangs is given up at the start's limit (300 ms: " +
                  std::to_string(took) + " ms, '" + error + "')");
    }
    {
        // The help text started and cancelled as the program ends: the
        // cancel reaches the engine before the end.
        StandIn standIn;
        std::string error;
        auto speech =
            speechOf(startEngine(standIn.factory(), std::chrono::seconds(2), error), "stand-in", 0, {});
        speech->start("help text");
        standIn.await(1);
        speech->cancel();
        speech.reset();
        check(standIn.noted() == std::vector<std::string>{"start help text", "stop"},
              "the cancel queued as the program ends reaches the engine before the end");
    }
    {
        // An engine stuck in that cancel does not hold the end.
        auto* standIn = new StandIn;
        standIn->holdIn = "stop";
        std::string error;
        auto speech =
            speechOf(startEngine(standIn->factory(), std::chrono::seconds(2), error), "stand-in", 0, {});
        speech->cancel();
        const long took = runWithLimit([&] { speech.reset(); }, 5000);
        check(took >= 0 && took < kEngineEndLimit.count() + 500,
              "an engine stuck in a call holds the end at most " + std::to_string(kEngineEndLimit.count()) +
                  " ms (" + std::to_string(took) + " ms)");
    }
    {
        // A braille display that does not answer: show() returns at once,
        // and of the messages waiting only the newest is shown.
        auto standIn = std::make_shared<StandIn>();
        standIn->holdIn = "show";
        std::string error;
        auto braille = brailleOf(startEngine(standIn->factory(), std::chrono::seconds(2), error));
        const long took = runWithLimit(
            [&] {
                braille->show("one");
                WaitForSingleObject(standIn->held, 1000);
                braille->show("two");
                braille->show("three");
            },
            3000);
        check(took >= 0 && took < 200, "braille messages return at once while the display does not answer (" +
                                           std::to_string(took) + " ms)");
        SetEvent(standIn->release);
        standIn->await(2);
        braille.reset();
        check(standIn->noted() == std::vector<std::string>{"show one", "show three"},
              "of the braille messages waiting only the newest is shown");
    }
}

// While a long foreground prompt plays, or a phrase of the operator's own
// speech is spoken, the window's queue is looked at (Windows would otherwise
// call the window "Not Responding", and messages sent by a screen reader
// would wait), but no key is handled: keys wait and come afterwards in the
// order they were pressed.
void checkQueueWhileSpeaking(Platform& p, HWND window, std::vector<std::pair<int, int>>& got) {
    CreateDirectoryA("wave", nullptr);
    writeSilence("wave\\long.wav", 1500);
    StandIn standIn;
    standIn.sayMs = 1500;
    std::string error;
    auto& backend = static_cast<Win32Platform&>(p);
    auto speech = vorlin::win32::speechOf(
        vorlin::win32::startEngine(standIn.factory(), std::chrono::seconds(2), error), "stand-in", 0,
        [&backend](HANDLE object, DWORD ms) { return backend.waitWithMessages(object, ms); });
    struct Case {
        const char* what;
        std::function<void()> speak;
    };
    const Case cases[] = {
        {"a foreground prompt", [&] { p.playWave("wave\\long", false); }},
        {"a phrase of the operator's own speech",
         [&] { speech->speak("one four point zero", std::chrono::seconds(5)); }},
    };
    for (const Case& c : cases) {
        struct Prober {
            HWND window;
            bool answered = false;
            long answeredAfter = -1;
            static DWORD WINAPI run(LPVOID self) {
                auto* prober = static_cast<Prober*>(self);
                Sleep(300);
                PostMessageA(prober->window, WM_KEYDOWN, 'C', 0);
                const auto start = Clock::now();
                DWORD_PTR result = 0;
                prober->answered = SendMessageTimeoutA(prober->window, WM_NULL, 0, 0,
                                                       SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &result) != 0;
                prober->answeredAfter = msSince(start);
                return 0;
            }
        } prober{window};
        got.clear();
        PostMessageA(window, WM_KEYDOWN, 'B', 0);
        HANDLE thread = CreateThread(nullptr, 0, &Prober::run, &prober, 0, nullptr);
        const auto start = Clock::now();
        c.speak();
        const long took = msSince(start);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        const std::string what = c.what;
        check(took >= 1400, what + " still lasts to its end (1500 ms took " + std::to_string(took) + ")");
        check(prober.answered && prober.answeredAfter < 1000,
              "the window answers another thread during " + what + " (" +
                  std::to_string(prober.answeredAfter) + " ms)");
        check(got.empty(), "no key is handled during " + what);
        p.waitForEvents();
        check(got == std::vector<std::pair<int, int>>{{vorlin::kWmKeyDown, 'B'}, {vorlin::kWmKeyDown, 'C'}},
              "keys pressed before and during " + what + " come afterwards, in order");
        PostMessageA(window, WM_KEYUP, 'B', 0);
        PostMessageA(window, WM_KEYUP, 'C', 0);
        p.waitForEvents();
    }
    DeleteFileA("wave\\long.wav");
    RemoveDirectoryA("wave");
}

// Keys typed on the keyboard (hardware input, which the queue hands out
// after posted messages) while a prompt plays: K goes down, another window
// takes the keyboard, and K's release goes to that window. When the prompt
// has ended K comes down and goes up again, in that order; the next key is
// not taken for K's auto-repeat. The system ending the session is heard at
// once, also during a prompt (the process ends right after).
void checkFocusAndSessionDuringPrompt(Platform& p, HWND window, std::vector<std::pair<int, int>>& got) {
    CreateDirectoryA("wave", nullptr);
    writeSilence("wave\\long.wav", 1500);
    struct Thief {
        HWND panel;
        bool focused = false;
        std::vector<std::pair<int, int>>* got;
        std::size_t heardDuringPrompt = 0;
        static void key(WORD code, bool up) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = code;
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            SendInput(1, &input, sizeof(input));
        }
        static DWORD WINAPI run(LPVOID self) {
            auto* thief = static_cast<Thief*>(self);
            Sleep(300);
            thief->focused = GetForegroundWindow() == thief->panel;
            key('K', false);
            Sleep(100);
            HWND other = CreateWindowExA(0, "STATIC", "another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                         0, 200, 100, nullptr, nullptr, nullptr, nullptr);
            SetForegroundWindow(other);
            SetFocus(other);
            Sleep(100);
            key('K', true);
            Sleep(100);
            SendMessageA(thief->panel, WM_ENDSESSION, TRUE, 0);
            thief->heardDuringPrompt = thief->got->size();
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageA(&message);
            }
            DestroyWindow(other);
            return 0;
        }
    } thief{window, false, &got};
    SetForegroundWindow(window);
    SetFocus(window);
    got.clear();
    HANDLE thread = CreateThread(nullptr, 0, &Thief::run, &thief, 0, nullptr);
    p.playWave("wave\\long", false);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    check(
        thief.heardDuringPrompt == 1 && got.size() >= 1 && got[0] == std::make_pair(vorlin::kWmEndSession, 0),
        "the end of the session reaches the handler at once, during a prompt");
    got.clear();
    for (int i = 0; i < 3; ++i) {
        PostMessageA(window, WM_NULL, 0, 0);
        p.waitForEvents();
    }
    check(thief.focused &&
              got == std::vector<std::pair<int, int>>{{vorlin::kWmKeyDown, 'K'}, {vorlin::kWmKeyUp, 'K'}},
          "a key pressed during a prompt and released in another window goes down, then up (focused: " +
              std::to_string(thief.focused) + ", " + std::to_string(got.size()) + " messages)");
    SetForegroundWindow(window);
    DeleteFileA("wave\\long.wav");
    RemoveDirectoryA("wave");
}

void checkWindow(Platform& p) {
    std::vector<std::pair<int, int>> got;
    const bool opened = p.openWindow(250, 100, 950, 500, "Vorlin check", [&got](int message, int parameter) {
        got.emplace_back(message, parameter);
        return 0;
    });
    check(opened, "openWindow makes the window");
    if (!opened) {
        return;
    }
    HWND window = FindWindowA(nullptr, "Vorlin check");
    check(window != nullptr && IsWindowVisible(window), "the window is visible at once");
    RECT r{};
    GetWindowRect(window, &r);
    check(r.left == 250 && r.top == 100 && r.right - r.left == 950 && r.bottom - r.top == 500,
          "the window is at (250, 100), 950 x 500: " + std::to_string(r.left) + "," + std::to_string(r.top) +
              " " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    check((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) && (style & WS_MINIMIZEBOX) &&
              !(style & WS_THICKFRAME) && !(style & WS_MAXIMIZEBOX),
          "title bar, system menu and minimize box; no sizing border or maximize box");

    p.setFont("Ariel", 20, 700);
    p.moveTo(10, 10);
    p.print("WWWW\r\n");
    HDC dc = GetDC(window);
    bool black = false;
    for (int x = 10; x < 60 && !black; ++x) {
        for (int y = 10; y < 35 && !black; ++y) {
            black = GetPixel(dc, x, y) == RGB(0, 0, 0);
        }
    }
    const COLORREF background = GetPixel(dc, 700, 300);
    ReleaseDC(window, dc);
    check(black, "printed text is drawn in black");
    check(background == GetSysColor(COLOR_WINDOW), "the rest of the window has the window colour");

    PostMessageA(window, WM_KEYDOWN, 'A', 0);
    PostMessageA(window, WM_KEYUP, 'A', 0);
    PostMessageA(window, WM_CLOSE, 0, 0);
    p.waitForEvents();
    check(got == std::vector<std::pair<int, int>>{{vorlin::kWmKeyDown, 'A'},
                                                  {vorlin::kWmKeyUp, 'A'},
                                                  {vorlin::kWmClose, 0}},
          "waitForEvents hands every queued key and close request to the handler, in order");
    check(IsWindow(window), "a close request leaves the window to the handler");

    // The system turns a keypad key into a digit or a navigation key by
    // NumLock before the window hears of it (VK_NUMPAD8 or VK_UP); the
    // window hands on the code as it comes, the same with its key up.
    got.clear();
    std::vector<std::pair<int, int>> keypadExpected;
    for (int key : {VK_NUMPAD8, VK_UP, VK_NUMPAD0, VK_INSERT, VK_DECIMAL, VK_DELETE, VK_NUMPAD5, VK_CLEAR}) {
        PostMessageA(window, WM_KEYDOWN, key, 0);
        PostMessageA(window, WM_KEYUP, key, 0);
        keypadExpected.insert(keypadExpected.end(), {{vorlin::kWmKeyDown, key}, {vorlin::kWmKeyUp, key}});
    }
    p.waitForEvents();
    check(got == keypadExpected, "keypad keys reach the handler as the system gives them, NumLock on or off");

    // A key held while another window takes the keyboard never gets its own
    // key up; losing the focus releases it, so the next key is not taken for
    // its auto-repeat.
    got.clear();
    PostMessageA(window, WM_KEYDOWN, 'Z', 0);
    p.waitForEvents();
    SendMessageA(window, WM_KILLFOCUS, 0, 0);
    p.waitForEvents();
    check(got == std::vector<std::pair<int, int>>{{vorlin::kWmKeyDown, 'Z'}, {vorlin::kWmKeyUp, 'Z'}},
          "losing the focus releases the keys held down");

    got.clear();
    p.startTimer(50, 1);
    const auto start = Clock::now();
    int ticks = 0;
    while (ticks < 4 && msSince(start) < 3000) {
        p.waitForEvents();
        for (const auto& [message, parameter] : got) {
            ticks += message == vorlin::kWmTimer && parameter == 1 ? 1 : 0;
        }
        got.clear();
    }
    const long took = msSince(start);
    check(ticks >= 4 && took >= 120,
          "timer 1 ticks every 50 ms (4 ticks in " + std::to_string(took) + " ms)");
    p.stopTimer(1);

    checkQueueWhileSpeaking(p, window, got);
    checkFocusAndSessionDuringPrompt(p, window, got);

    // WM_QUIT ends the program as a close request does; the loop does not
    // spin on a queue that will give nothing more.
    got.clear();
    PostQuitMessage(0);
    p.waitForEvents();
    check(got == std::vector<std::pair<int, int>>{{vorlin::kWmClose, 0}},
          "WM_QUIT reaches the handler as a close request");
    const auto after = Clock::now();
    p.waitForEvents();
    check(msSince(after) < 1000 && got.size() == 2 && got[1].first == vorlin::kWmClose,
          "after WM_QUIT waitForEvents asks to close again and does not wait for a message");
    p.closeWindow();
    check(!IsWindow(window), "closeWindow destroys the window");
}

void checkConsole(Platform& p) {
    const auto start = Clock::now();
    const std::string key = p.consoleReadKey();
    check(key.size() <= 1 && msSince(start) < 500, "consoleReadKey never waits");
}

// The open port's line, read back from its device: DTR and RTS held low,
// no flow control of any kind, errors not aborting later calls.
void checkSafeLine(Platform& p, int port, const std::string& when) {
    HANDLE h = static_cast<Win32Platform&>(p).comHandle(port);
    DCB line{};
    line.DCBlength = sizeof(line);
    const bool read = h != nullptr && GetCommState(h, &line);
    // Where the device has no modem lines (Wine on a pseudo-terminal) the
    // system reports DTR and RTS control as enabled whatever was set.
    DWORD modem = 0;
    if (h != nullptr && GetCommModemStatus(h, &modem)) {
        check(read && line.fDtrControl == DTR_CONTROL_DISABLE && line.fRtsControl == RTS_CONTROL_DISABLE,
              "DTR and RTS are held low " + when + " (DTR control " + std::to_string(line.fDtrControl) +
                  ", RTS control " + std::to_string(line.fRtsControl) + ")");
    } else {
        std::printf("info the device has no modem lines (error %lu): DTR and RTS not checked %s\n",
                    GetLastError(), when.c_str());
    }
    check(read && !line.fOutxCtsFlow && !line.fOutxDsrFlow && !line.fDsrSensitivity && !line.fOutX &&
              !line.fInX && !line.fAbortOnError,
          "no flow control " + when + " (CTS " + std::to_string(line.fOutxCtsFlow) + ", DSR " +
              std::to_string(line.fOutxDsrFlow) + ", XON/XOFF out " + std::to_string(line.fOutX) + " in " +
              std::to_string(line.fInX) + ", abort on error " + std::to_string(line.fAbortOnError) + ")");
    check(read && line.BaudRate == 38400 && line.ByteSize == 8 && line.Parity == NOPARITY &&
              line.StopBits == TWOSTOPBITS,
          "38400 baud, 8 bits, no parity, two stop bits " + when);
}

// Read time-outs as asked; writes give up after 2 s whatever the mode.
void checkTimeouts(Platform& p, int port, bool readsAtOnce) {
    HANDLE h = static_cast<Win32Platform&>(p).comHandle(port);
    COMMTIMEOUTS t{};
    const bool read = h != nullptr && GetCommTimeouts(h, &t);
    const std::string mode = readsAtOnce ? "reads at once" : "timed reads";
    if (readsAtOnce) {
        check(read && t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                  t.ReadTotalTimeoutConstant == 0,
              "read time-outs: at once");
    } else {
        check(read && t.ReadIntervalTimeout == 1000 && t.ReadTotalTimeoutMultiplier == 5 &&
                  t.ReadTotalTimeoutConstant == 0,
              "read time-outs: 1000 ms between bytes, 5 ms per byte");
    }
    check(read && t.WriteTotalTimeoutMultiplier == 0 && t.WriteTotalTimeoutConstant == 2000,
          "writes give up after 2000 ms (" + mode + "): multiplier " +
              std::to_string(t.WriteTotalTimeoutMultiplier) + ", constant " +
              std::to_string(t.WriteTotalTimeoutConstant));
}

// The device is unplugged and comes back as a new device at the same COM
// number: the port is opened again by itself, with its settings.
void checkUnplug(Platform& p, int port, const std::string& request) {
    check(p.comOpen(port, 38400) == 1, "COM" + std::to_string(port) + " opens before the unplug");
    p.comSetLine(port, 8, 0, 2);
    p.comReadReturnsAtOnce(port);
    writeWhole(request, "unplug\n");
    auto start = Clock::now();
    while (GetFileAttributesA(request.c_str()) != INVALID_FILE_ATTRIBUTES && msSince(start) < 5000) {
        Sleep(20);
    }
    check(GetFileAttributesA(request.c_str()) == INVALID_FILE_ATTRIBUTES, "the device was unplugged");
    std::string reply;
    p.comWrite(port, "FA;");
    p.comBytesWaiting(port);
    p.comRead(port, reply, 255);
    check(static_cast<Win32Platform&>(p).comHandle(port) == nullptr,
          "the port counts as lost once its device is gone");
    start = Clock::now();
    bool back = false;
    while (!back && msSince(start) < 8000) {
        p.comWrite(port, "FA;");
        Sleep(50);
        std::string part;
        p.comRead(port, part, 255);
        reply += part;
        back = reply.find("FA;") != std::string::npos;
    }
    check(back, "the port is open again when the device is back, without a new open (" +
                    std::to_string(msSince(start)) + " ms after the unplug)");
    if (back) {
        checkSafeLine(p, port, "after the device came back");
        checkTimeouts(p, port, true);
    }
    p.comClose(port);
    check(static_cast<Win32Platform&>(p).comHandle(port) == nullptr && p.comBytesWaiting(port) == 0,
          "a closed port is forgotten");
}

// A far side that takes no bytes costs one wait of at most the write
// time-out; later writes are dropped at once until it reads again (its
// keeper starts reading, and sends back what follows, once `drainRequest`
// exists, and removes the file).
void checkStall(Platform& p, int port, const std::string& drainRequest) {
    check(p.comOpen(port, 38400) == 1, "COM" + std::to_string(port) + " (never read) opens");
    const std::string flood(256 * 1024, 'x');
    auto start = Clock::now();
    p.comWrite(port, flood);
    const long first = msSince(start);
    check(first < 4000, "a write to a side that takes nothing gives up (" + std::to_string(first) + " ms)");
    start = Clock::now();
    p.comWrite(port, "FA;");
    p.comWrite(port, "BG;");
    const long later = msSince(start);
    check(later < 1000, "later writes are dropped without waiting (" + std::to_string(later) + " ms)");
    writeWhole(drainRequest, "drain\n");
    start = Clock::now();
    while (GetFileAttributesA(drainRequest.c_str()) != INVALID_FILE_ATTRIBUTES && msSince(start) < 5000) {
        Sleep(20);
    }
    Sleep(500);
    std::string reply;
    start = Clock::now();
    p.comWrite(port, "ID;");
    while (reply.find("ID;") == std::string::npos && msSince(start) < 3000) {
        std::string part;
        if (p.comBytesWaiting(port) > 0) {
            p.comRead(port, part, 255);
        }
        reply += part;
        Sleep(20);
    }
    check(reply.find("ID;") != std::string::npos,
          "once the far side reads again, writes reach it: '" + reply + "'");
    p.comClose(port);
}

// ---- The watch for bytes (the link thread's wait).

// Runs `work` on a thread of its own after `delayMs`; joined when it goes.
class Later {
public:
    Later(int delayMs, std::function<void()> work)
        : thread_([delayMs, work = std::move(work)] {
              Sleep(static_cast<DWORD>(delayMs));
              work();
          }) {}
    ~Later() { thread_.join(); }
    Later(const Later&) = delete;
    Later& operator=(const Later&) = delete;

private:
    std::thread thread_;
};

// What the process spent on its processors so far, in milliseconds.
long processorMs() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto ms = [](const FILETIME& t) {
        return static_cast<long>(
            ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000);
    };
    return ms(kernel) + ms(user);
}

// Reads what the port has until `expected` bytes came or 2 s passed.
std::string readBack(Platform& p, int port, std::size_t expected) {
    std::string got;
    const auto start = Clock::now();
    while (got.size() < expected && msSince(start) < 2000) {
        std::string part;
        if (p.comRead(port, part, 255) == 0) {
            Sleep(2);
        }
        got += part;
    }
    return got;
}

// Bytes that arrive during a wait end it, on either port, and stay for the
// reader; bytes that came before it end it at once.
void checkWatchBytes(Platform& p, vorlin::PortWatch& watch, const std::vector<int>& ports) {
    for (int port : ports) {
        const std::string n = "COM" + std::to_string(port);
        std::atomic<long> sentAt{-1};
        const auto start = Clock::now();
        {
            Later send(200, [&] {
                p.comWrite(port, "FA00014074000;");
                sentAt = msSince(start);
            });
            watch.wait(5000);
        }
        const long took = msSince(start);
        check(took < 2000 && sentAt >= 0 && took >= sentAt,
              "bytes coming back on " + n + " end the wait: " + std::to_string(took - sentAt) +
                  " ms after the write (wait ended at " + std::to_string(took) + " ms)");
        check(readBack(p, port, 14) == "FA00014074000;",
              "the watch leaves the bytes on " + n + " to the reader");
    }
    const int port = ports.front();
    p.comWrite(port, "ID;");
    Sleep(300);
    auto start = Clock::now();
    watch.wait(5000);
    const long took = msSince(start);
    check(took < 100, "bytes waiting before the wait end it at once (" + std::to_string(took) + " ms)");
    check(readBack(p, port, 3) == "ID;", "those bytes are still there for the reader");
}

// The wait's own ends: its time, a wake during it and one before it.
void checkWatchEnds(vorlin::PortWatch& watch, std::unique_ptr<vorlin::PortWatch>& owned) {
    const long spentBefore = processorMs();
    auto start = Clock::now();
    watch.wait(800);
    long took = msSince(start);
    const long spent = processorMs() - spentBefore;
    check(took >= 800 && took < 1500,
          "a wait on silent ports lasts its time: 800 ms took " + std::to_string(took) + " ms");
    std::printf("info an 800 ms wait on silent ports used %ld ms of processor time in the process\n", spent);

    watch.wake();
    start = Clock::now();
    watch.wait(5000);
    took = msSince(start);
    check(took < 100, "a wake before the wait ends it at once (" + std::to_string(took) + " ms)");
    start = Clock::now();
    watch.wait(300);
    took = msSince(start);
    check(took >= 300,
          "the wake ended one wait only: the next lasted its time (" + std::to_string(took) + " ms)");

    // A wait without a limit, woken by another thread; left to the end of
    // the process (with the watch) when the wake does not end it.
    std::atomic<long> wokenAt{-1};
    auto returnedAt = std::make_shared<std::atomic<long>>(-1);
    start = Clock::now();
    Later wake(300, [&] {
        wokenAt = msSince(start);
        watch.wake();
    });
    std::thread waiter([&watch, returnedAt, start] {
        watch.wait(-1);
        *returnedAt = msSince(start);
    });
    while (*returnedAt < 0 && msSince(start) < 3000) {
        Sleep(5);
    }
    const long returned = *returnedAt;
    check(returned >= 0 && returned >= wokenAt && returned - wokenAt < 100,
          "a wake from another thread ends a wait without a limit (" + std::to_string(returned - wokenAt) +
              " ms after the wake)");
    if (returned < 0) {
        waiter.detach();
        static_cast<void>(owned.release());
    } else {
        waiter.join();
    }
}

// The radio's port and the pass-through port in use from two threads at
// once (each port from one), while a third waits on the watch: every
// byte comes back in order on each.
void checkTwoPortsAtOnce(Platform& p, vorlin::PortWatch& watch, int first, int second) {
    std::atomic<bool> done{false};
    std::atomic<int> waits{0};
    std::thread waiter([&] {
        while (!done) {
            watch.wait(20);
            ++waits;
        }
    });
    const auto exchange = [&p](int port, int& good) {
        for (int i = 0; i < 100; ++i) {
            char command[32];
            std::snprintf(command, sizeof(command), "FA%011d;", 14000000 + port * 1000 + i);
            p.comWrite(port, command);
            if (readBack(p, port, 14) == command) {
                ++good;
            }
        }
    };
    int goodFirst = 0;
    int goodSecond = 0;
    const auto start = Clock::now();
    {
        std::thread a([&] { exchange(first, goodFirst); });
        std::thread b([&] { exchange(second, goodSecond); });
        a.join();
        b.join();
    }
    const long took = msSince(start);
    done = true;
    watch.wake();
    waiter.join();
    check(goodFirst == 100 && goodSecond == 100,
          "two threads on two ports at once, a third waiting on both: " + std::to_string(goodFirst) +
              " and " + std::to_string(goodSecond) + " of 100 exchanges came back whole (" +
              std::to_string(took) + " ms, " + std::to_string(waits.load()) + " waits)");
}

// The watched device goes away and comes back at the same COM number.
void checkWatchUnplug(Platform& p, vorlin::PortWatch& watch, int port, const std::string& request) {
    auto& backend = static_cast<Win32Platform&>(p);
    writeWhole(request, "unplug\n");
    auto start = Clock::now();
    watch.wait(5000);
    long took = msSince(start);
    Sleep(300);
    check(GetFileAttributesA(request.c_str()) == INVALID_FILE_ATTRIBUTES && took < 3000,
          "a watched device that goes away ends the wait (" + std::to_string(took) + " ms after asking)");
    std::string reply;
    p.comRead(port, reply, 255);
    check(backend.comHandle(port) == nullptr, "the reader finds the port lost");
    start = Clock::now();
    watch.wait(5000);
    took = msSince(start);
    check(took <= vorlin::PortWatch::kLostPortRetryMs + 300,
          "a wait on a lost port ends within " + std::to_string(vorlin::PortWatch::kLostPortRetryMs) +
              " ms (" + std::to_string(took) + " ms)");
    start = Clock::now();
    while (backend.comHandle(port) == nullptr && msSince(start) < 8000) {
        p.comBytesWaiting(port);
        Sleep(50);
    }
    check(backend.comHandle(port) != nullptr, "the port is open again when its device is back");
    std::atomic<long> sentAt{-1};
    start = Clock::now();
    {
        Later send(200, [&] {
            p.comWrite(port, "FA;");
            sentAt = msSince(start);
        });
        watch.wait(5000);
    }
    took = msSince(start);
    check(sentAt >= 0 && took >= sentAt && took < 2000,
          "the watch follows the port to its new device: bytes end the wait (" +
              std::to_string(took - sentAt) + " ms after the write)");
    readBack(p, port, 3);
}

// The platform closes a watched port during a wait (another thread) and
// opens it again: the watch holds nothing of the old device, so the open
// finds the device free, and it follows the port to the new handle.
void checkWatchedPortClosed(Platform& p, vorlin::PortWatch& watch, int port) {
    auto start = Clock::now();
    {
        Later close(100, [&] { p.comClose(port); });
        watch.wait(600);
    }
    long took = msSince(start);
    check(took <= 1000, "a wait while the platform closes a watched port ends in its time (" +
                            std::to_string(took) + " ms)");
    check(p.comOpen(port, 38400) == 1, "the closed port opens again at once: the watch held nothing of it");
    p.comReadReturnsAtOnce(port);
    std::atomic<long> sentAt{-1};
    start = Clock::now();
    {
        Later send(200, [&] {
            p.comWrite(port, "FA;");
            sentAt = msSince(start);
        });
        watch.wait(5000);
    }
    took = msSince(start);
    check(sentAt >= 0 && took >= sentAt && took < 2000, "bytes on the port opened again end the wait (" +
                                                            std::to_string(took - sentAt) +
                                                            " ms after the write)");
    readBack(p, port, 3);
}

void checkWatch(Platform& p, int port, int second, const std::string& unplugRequest) {
    check(p.comOpen(port, 38400) == 1 && p.comOpen(second, 38400) == 1,
          "COM" + std::to_string(port) + " and COM" + std::to_string(second) + " open for the watch");
    p.comReadReturnsAtOnce(port);
    p.comReadReturnsAtOnce(second);
    std::unique_ptr<vorlin::PortWatch> owned = p.makePortWatch();
    check(owned != nullptr, "the backend makes a port watch");
    if (!owned) {
        return;
    }
    auto& watch = *owned;
    // A port not open is no reason to end a wait.
    watch.watch({port, second, 200});
    checkWatchEnds(watch, owned);
    if (!owned) {
        return;
    }
    const int looked = static_cast<vorlin::win32::Win32PortWatch&>(watch).portsLookedAt();
    if (looked > 0) {
        using vorlin::win32::Win32PortWatch;
        std::printf(
            "info the driver cannot wait for events on %d of the 2 ports (Wine on a pseudo-terminal):"
            " they are looked at every %lu ms, every %lu ms just after bytes\n",
            looked, static_cast<unsigned long>(Win32PortWatch::kLookQuietMs),
            static_cast<unsigned long>(Win32PortWatch::kLookBusyMs));
    } else {
        std::printf("info both ports are waited on with WaitCommEvent\n");
    }
    checkWatchBytes(p, watch, {port, second});
    checkTwoPortsAtOnce(p, watch, port, second);
    // Watching one port only: bytes on the other no longer end a wait.
    watch.watch({second});
    {
        Later send(100, [&] { p.comWrite(port, "ID;"); });
        const auto start = Clock::now();
        watch.wait(600);
        const long took = msSince(start);
        check(took >= 600,
              "bytes on a port no longer watched do not end the wait (" + std::to_string(took) + " ms)");
    }
    readBack(p, port, 3);
    watch.watch({port, second});
    checkWatchedPortClosed(p, watch, second);
    if (!unplugRequest.empty()) {
        checkWatchUnplug(p, watch, port, unplugRequest);
    }
    owned.reset();
    p.comClose(port);
    p.comClose(second);
}

void checkSerial(Platform& p, int port) {
    const std::string n = std::to_string(port);
    std::string reply;
    check(p.comOpen(0, 38400) == 0 && p.comOpen(257, 38400) == 0, "ports outside 1..256 do not open");
    check(p.comBytesWaiting(port) == 0 && p.comRead(port, reply, 10) == 0,
          "a port that is not open reads nothing");
    check(p.comOpen(port, 38400) == 1, "COM" + n + " opens at 38400 baud");
    check(p.comOpen(port, 38400) == 0, "an open port cannot be opened again");
    p.comSetLine(port, 8, 0, 2);
    checkSafeLine(p, port, "after open");
    p.comWrite(port, "FA;");
    auto start = Clock::now();
    int count = 0;
    while (count < 3 && msSince(start) < 2000) {
        std::string part;
        p.comRead(port, part, 255 - count);
        reply += part;
        count = static_cast<int>(reply.size());
    }
    check(reply == "FA;", "bytes written come back from the far end: '" + reply + "'");
    p.comWrite(port, "ID;");
    start = Clock::now();
    while (p.comBytesWaiting(port) < 3 && msSince(start) < 2000) {
        Sleep(10);
    }
    check(p.comBytesWaiting(port) == 3, "comBytesWaiting counts the bytes that arrived");
    p.comReadReturnsAtOnce(port);
    checkTimeouts(p, port, true);
    reply.clear();
    check(p.comRead(port, reply, 255) == 3 && reply == "ID;", "comRead hands over exactly the bytes waiting");
    start = Clock::now();
    check(p.comRead(port, reply, 255) == 0 && reply.empty() && msSince(start) < 200,
          "with nothing waiting a read returns at once");
    p.comClose(port);

    // The line settings stay on the device: look at them directly.
    HANDLE h = CreateFileA(vorlin::win32::comDeviceName(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    check(h != INVALID_HANDLE_VALUE, "comClose frees the device");
    if (h != INVALID_HANDLE_VALUE) {
        DCB line{};
        line.DCBlength = sizeof(line);
        GetCommState(h, &line);
        check(line.BaudRate == 38400 && line.ByteSize == 8 && line.Parity == NOPARITY &&
                  line.StopBits == TWOSTOPBITS,
              "the line runs at 38400 baud, 8 bits, no parity, two stop bits");
        CloseHandle(h);
    }
    // Bytes the far end sent back after the port was closed wait on the line.
    h = CreateFileA(vorlin::win32::comDeviceName(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(h, "stale;", 6, &written, nullptr);
        Sleep(300);
        CloseHandle(h);
    }
    check(p.comOpen(port, 38400) == 1, "a closed port opens again");
    checkTimeouts(p, port, false);
    check(p.comBytesWaiting(port) == 0, "input left on the line before the open is discarded");
    start = Clock::now();
    reply = "x";
    check(p.comRead(port, reply, 20) == 0 && reply.empty(), "a read with nothing arriving gives no bytes");
    const long took = msSince(start);
    check(took < 1000,
          "it waits at most 5 ms per byte asked for (20 bytes: " + std::to_string(took) + " ms)");
    p.comClose(port);
}

}  // namespace

int main(int argc, char** argv) {
    int serialPort = 0;
    int watchPort = 0;
    int stallPort = 0;
    bool watchOnly = false;
    std::string unplugRequest;
    std::string drainRequest = "drain.request";
    std::string speechLog;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--watch-only") == 0) {
            watchOnly = true;
            continue;
        }
        if (i + 1 >= argc) {
            break;
        }
        const char* value = argv[++i];
        if (std::strcmp(argv[i - 1], "--serial") == 0) {
            serialPort = std::atoi(value);
        } else if (std::strcmp(argv[i - 1], "--watch-serial") == 0) {
            watchPort = std::atoi(value);
        } else if (std::strcmp(argv[i - 1], "--stall-serial") == 0) {
            stallPort = std::atoi(value);
        } else if (std::strcmp(argv[i - 1], "--unplug-request") == 0) {
            unplugRequest = value;
        } else if (std::strcmp(argv[i - 1], "--drain-request") == 0) {
            drainRequest = value;
        } else if (std::strcmp(argv[i - 1], "--speech-log") == 0) {
            speechLog = value;
        }
    }
    vorlin::PlatformOptions options;
    options.speechLogPath = speechLog;
    auto platform = vorlin::createPlatform(options);
    check(platform != nullptr, "createPlatform");
    if (!platform) {
        return 1;
    }
    if (watchOnly) {
        if (serialPort > 0 && watchPort > 0) {
            checkWatch(*platform, serialPort, watchPort, unplugRequest);
        }
        std::printf("%d failed\n", failures);
        return failures;
    }
    checkNames();
    checkWaveDurations();
    checkFiles(*platform);
    checkDateTime(*platform);
    checkSound(*platform, speechLog);
    checkInstalledVoice();
    checkConsole(*platform);
    checkEngineThreads();
    checkWindow(*platform);
    if (serialPort > 0) {
        checkSerial(*platform, serialPort);
        if (!unplugRequest.empty()) {
            checkUnplug(*platform, serialPort, unplugRequest);
        }
        if (watchPort > 0) {
            checkWatch(*platform, serialPort, watchPort, unplugRequest);
        }
    }
    if (stallPort > 0) {
        checkStall(*platform, stallPort, drainRequest);
    }
    std::printf("%d failed\n", failures);
    return failures;
}
