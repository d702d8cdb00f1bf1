#pragma once
// The Windows backend: serial ports through the communications functions,
// PlaySoundA, one GDI window painted from an off-screen bitmap, C stdio text
// files, and the Win32 console for the port finder. Windows types stay in
// this folder; the rest of the program sees only vorlin::Platform.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/text_files.h"
#include "platform/wave_duration.h"

namespace vorlin::win32 {

// "COM3" below 10, "\\.\COM12" from 10 on (the short form only reaches 1..9).
std::string comDeviceName(int port);
// The sound file of a prompt path: ".wav" added when the name after the last
// folder separator has no extension.
std::string waveFileName(const std::string& path);
// The prompt name of a path as the program asked for it (folder removed).
std::string promptNameOf(const std::string& path);
// The voice installed with the program in the spoken language, beside the
// running program's own file: wave\ for English, voices\LANG for the
// others (in the ANSI code page, by its short name when the long one does
// not fit it); empty when the program's file cannot be found.
std::string installedVoiceFolder();
// The file that plays for a prompt path ("wave\\point"): the recording in the
// path's own folder, the working folder's wave\, so that an operator's own
// recordings win; else, prompt by prompt, the one of that name in
// installedFolder; else the path's own file name (which then plays nothing).
std::string promptFile(const std::string& path, const std::string& installedFolder);
// Playing time of a PCM WAV file in milliseconds; -1 when it is not one.
using vorlin::waveDurationMs;

class Win32Platform : public Platform {
public:
    explicit Win32Platform(std::FILE* speechLog, std::string installedVoice = installedVoiceFolder());
    ~Win32Platform() override;

    int comOpen(int port, int baudRate) override;
    void comReadReturnsAtOnce(int port) override;
    void comSetLine(int port, int dataBits, int parity, int stopBitCode) override;
    int comBytesWaiting(int port) override;
    int comRead(int port, std::string& buffer, int maximum) override;
    void comWrite(int port, std::string_view bytes) override;
    void comClose(int port) override;
    std::unique_ptr<PortWatch> makePortWatch() override;

    void playWave(const std::string& path, bool background) override;

    bool openWindow(int x, int y, int width, int height, const std::string& title,
                    MessageHandler handler) override;
    void moveTo(int x, int y) override;
    void print(std::string_view text) override;
    void setFont(const std::string& face, int points, int weight) override;
    void startTimer(int milliseconds, int id) override;
    void stopTimer(int id) override;
    void waitForEvents() override;
    void closeWindow() override;

    bool openText(int& handle, const std::string& name, char mode) override {
        return files_.open(handle, name, mode);
    }
    bool readLine(int handle, std::string& buffer) override { return files_.readLine(handle, buffer); }
    void writeLine(int handle, std::string_view text) override { files_.writeLine(handle, text); }
    void closeText(int& handle) override { files_.close(handle); }
    bool deleteFile(const std::string& name) override;
    bool renameFile(const std::string& from, const std::string& to) override;

    std::string currentDate() override;
    std::string currentTime() override;

    void consoleOpen() override;
    void consoleWrite(std::string_view text) override;
    std::string consoleReadKey() override;
    void consoleClose() override;

    // One serial port slot: the settings a port was given, kept for opening
    // it again after its device was lost.
    //
    // A slot is used by one thread at a time (the panel's, or the link
    // thread's once the port is shared); two slots may be used from two
    // threads at once. A watch (Win32PortWatch) uses the device handle from
    // its own thread meanwhile, so the handle, its opening and the watched
    // flag change only under handlesMutex_.
    struct ComPort {
        // Open, or lost and waiting to be opened again.
        bool inUse = false;
        // Null while lost. Opened for overlapped calls, so that a watch's
        // WaitCommEvent never holds up the reads and writes.
        HANDLE handle = nullptr;
        // Which opening of a device the handle is (unique in the process): a
        // watch that finds another one lets go of what it held.
        ULONGLONG opening = 0;
        // A watch waits for events on the handle: it is told to stop before
        // the handle is closed.
        bool watched = false;
        // Signalled when one of the port's own reads or writes ends (manual
        // reset); kept while the port is in use.
        HANDLE ioDone = nullptr;
        int baudRate = 0;
        bool readsAtOnce = false;
        int dataBits = 8;
        int parity = NOPARITY;
        int stopBitCode = 1;
        // A write timed out; writes are dropped until the output queue drains.
        bool stalled = false;
        ULONGLONG nextReopen = 0;
    };
    // Waits for the object to be signalled (true) or the time to pass, while
    // the window stays answering: repainted, and messages sent to it kept
    // for their turn after the wait. Recordings and the operator's own
    // speech are waited for so.
    bool waitWithMessages(HANDLE object, DWORD milliseconds);

    // The device handle of an open port (null when none), for checks of
    // the settings the device was given.
    HANDLE comHandle(int port) const;

private:
    friend class Win32PortWatch;

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The handle of an open port; a lost port is opened again first when its
    // time has come. Null when the port is neither.
    HANDLE livePort(int port);
    static HANDLE openComDevice(int port, const ComPort& settings);
    // The device failed or went away: its handle is closed and the port
    // waits to be opened again.
    void losePort(int port);
    // The bytes waiting in the port's input queue, or -1 when the device
    // failed (the port is then lost).
    long queuedBytes(int port, HANDLE h);
    // Closes the slot's device handle (a watch on it told first).
    void closeDeviceLocked(ComPort& slot);
    void applyFont();
    // The keys held down go up (to the handler) once the window has lost
    // the keyboard and no key pressed before that waits in the queue.
    void releaseKeysWhenDue();
    void releaseKeys();
    void logPrompt(const std::string& path, bool background);

    // Where prompts missing from the working folder's wave\ are found.
    std::string installedVoice_;

    // ---- Serial ports, one slot per number 1..256 (index 0 unused).
    std::array<ComPort, kMaxPorts + 1> ports_{};
    // Guards the slots' handle, opening and watched fields against a watch
    // on another thread. Held only around those changes and the watch's
    // short calls on a handle, never across a read, a write or an open.
    std::mutex handlesMutex_;
    ULONGLONG openings_ = 0;

    // ---- Window
    HWND window_ = nullptr;
    HDC canvas_ = nullptr;  // off-screen bitmap the size of the screen
    HBITMAP canvasBitmap_ = nullptr;
    HGDIOBJ canvasOldBitmap_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ canvasOldFont_ = nullptr;
    std::string fontFace_ = "Ariel";
    int fontPoints_ = 10;
    int fontWeight_ = FW_NORMAL;
    bool fontAsked_ = false;
    int textX_ = 0;
    int textY_ = 0;
    MessageHandler handler_;
    // The message queue gave WM_QUIT or failed: no message will come again.
    bool queueEnded_ = false;
    // A foreground prompt is playing: messages sent meanwhile wait their turn.
    bool speaking_ = false;
    // Keys down in the window: a window that loses the focus gets no key up
    // for them, so they are released when it does.
    std::set<WPARAM> keysDown_;
    // The window lost the keyboard at focusLostAt_ (GetTickCount) and the
    // keys held down then are still to be released.
    bool releaseDue_ = false;
    DWORD focusLostAt_ = 0;

    TextFiles files_;

    // ---- Console of the port finder
    bool consoleAllocated_ = false;

    // ---- --speech-log
    std::FILE* speechLog_ = nullptr;
    std::chrono::steady_clock::time_point start_;
};

// Waits for bytes on the platform's serial ports: per watched port an
// overlapped WaitCommEvent for EV_RXCHAR, and an event that wake() sets.
// Every wait first asks each port how many bytes wait (ClearCommError), so
// bytes that came before the wait, or that a wait on events missed, end it
// at once; a wait for events that ends while no byte waits goes on waiting.
// Windows' drivers wait for events without any cost while the line is
// silent. A driver that cannot wait for them (Wine on a pseudo-terminal
// ends every such wait at once) makes the watch look at that port's queue
// instead: every kLookQuietMs, and every kLookBusyMs while bytes came
// within kBusyMs (a command's answer follows it closely).
//
// It uses the platform's device handles from its own thread, under the
// platform's handlesMutex_, and lets go of a handle the platform has closed
// or replaced. One watch per port; the platform outlives its watches.
class Win32PortWatch : public PortWatch {
public:
    explicit Win32PortWatch(Win32Platform& platform);
    ~Win32PortWatch() override;
    Win32PortWatch(const Win32PortWatch&) = delete;
    Win32PortWatch& operator=(const Win32PortWatch&) = delete;

    void watch(const std::vector<int>& ports) override;
    void wait(int timeoutMs) override;
    void wake() override;

    // False when the system gave no wake event (the watch is not used then).
    bool usable() const { return wake_ != nullptr; }
    // The watched ports that are looked at because their driver cannot
    // wait for events.
    int portsLookedAt();

    // How often a port whose driver cannot wait for events is looked at
    // (the longest a byte on it waits before the wait ends): while the
    // line is quiet, and within kBusyMs of bytes on any watched port.
    static constexpr DWORD kLookQuietMs = 20;
    static constexpr DWORD kLookBusyMs = 2;
    static constexpr int kBusyMs = 500;
    // The longest the end of the watch waits for a wait for events that
    // the driver was told to end; one that does not end is left (its memory
    // with it) rather than freed under the driver.
    static constexpr DWORD kReleaseWaitMs = 500;
    // Ports waited for at once, with the wake event: the system's limit.
    static constexpr std::size_t kMostPorts = MAXIMUM_WAIT_OBJECTS - 1;

private:
    // One overlapped WaitCommEvent: its OVERLAPPED (with a manual-reset
    // event) and the events it reports; kept until the driver has ended it.
    struct EventWait {
        EventWait();
        ~EventWait();
        EventWait(const EventWait&) = delete;
        EventWait& operator=(const EventWait&) = delete;
        bool ended() const { return WaitForSingleObject(io.hEvent, 0) == WAIT_OBJECT_0; }
        OVERLAPPED io{};
        DWORD events = 0;
        bool pending = false;
    };
    struct Watched {
        int port = 0;
        // The device opening the watch holds (0: none); handle is valid
        // while the slot still holds the same opening.
        ULONGLONG opening = 0;
        HANDLE handle = nullptr;
        std::unique_ptr<EventWait> events;
        // The driver cannot wait for events on this device.
        bool looked = false;
        // The device failed: not waited on again before then.
        std::chrono::steady_clock::time_point failedUntil{};
    };
    // What a look at the ports found.
    struct Look {
        bool ready = false;  // bytes wait, or a port failed
        bool ends = false;   // the wait ends at endBy
        std::chrono::steady_clock::time_point endBy{};
        bool looksAgain = false;      // a port is to be looked at again soon
        std::vector<HANDLE> objects;  // the wake event and the pending waits
    };

    void lookLocked(Look& look, std::chrono::steady_clock::time_point waitStart);
    void attachLocked(Watched& w, Win32Platform::ComPort& slot);
    // Lets go of the device: a pending wait is told to end and kept until it
    // has. handleValid: the platform has not closed the handle.
    void releaseLocked(Watched& w, bool handleValid);
    void forgetEndedLocked();

    Win32Platform& platform_;
    HANDLE wake_ = nullptr;  // auto-reset: a wake() before the wait ends it
    std::vector<Watched> watched_;
    // Per port, the last device opening whose driver could not wait for
    // events: watched again (the link thread adds and drops the radio's
    // port as answers fall due), it is looked at without asking again.
    std::map<int, ULONGLONG> cannotWait_;
    // When a look last found bytes on a watched port.
    std::chrono::steady_clock::time_point bytesSeenAt_{};
    // Waits told to end whose driver has not yet ended them.
    std::vector<std::unique_ptr<EventWait>> ending_;
};

}  // namespace vorlin::win32
