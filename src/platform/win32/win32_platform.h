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
#include <set>
#include <string>
#include <string_view>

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
    struct ComPort {
        // Open, or lost and waiting to be opened again.
        bool inUse = false;
        // Null while lost.
        HANDLE handle = nullptr;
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
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The handle of an open port; a lost port is opened again first when its
    // time has come. Null when the port is neither.
    HANDLE livePort(int port);
    static HANDLE openComDevice(int port, const ComPort& settings);
    // The device failed or went away: its handle is closed and the port
    // waits to be opened again.
    void losePort(int port);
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

}  // namespace vorlin::win32
