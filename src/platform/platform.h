#pragma once
// The operating-system services both programs use: serial ports by number,
// WAV playback, one window with text, a timer and key events, text files,
// the local date and time, and (for the port finder) a console. Backends:
// posix/ (termios, SDL2), win32/ (Win32 API), and a fake one for tests.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vorlin {

// Window messages delivered to the handler, with the Win32 numbers.
constexpr int kWmClose = 0x0010;
constexpr int kWmKeyDown = 0x0100;
constexpr int kWmKeyUp = 0x0101;
constexpr int kWmTimer = 0x0113;
// The system ends the session (log-off, shut-down): the process is ended as
// soon as the handler returns. Only the Windows backend sends it.
constexpr int kWmEndSession = 0x0016;

constexpr int kMaxPorts = 256;

// Exit status of both programs: 0 when the operator ended them (the panel's
// Q, the port finder's q) or the port finder found the radio; 1 when no
// window could be made; 2 for an option not understood; 3 when no radio
// answered (at the panel's start, or in the port finder's whole search).
constexpr int kExitNoDisplay = 1;
constexpr int kExitBadOption = 2;
constexpr int kExitNoRadio = 3;

// Waits for bytes on serial ports on a thread other than the event loop's,
// while that thread goes on calling the serial operations. Made by
// Platform::makePortWatch; one thread waits on it at a time.
class PortWatch {
public:
    virtual ~PortWatch() = default;
    // The ports the next waits are for. It looks up their present devices,
    // so it is called where the serial operations on those ports are (never
    // at the same time as one of them).
    virtual void watch(const std::vector<int>& ports) = 0;
    // Returns when a watched port has bytes to read or has hung up, when
    // wake() is called (also before the wait began), or after timeoutMs
    // (no limit below 0). A watched port without a device (lost, and not yet
    // opened again) ends the wait within kLostPortRetryMs, so that the
    // caller's next serial operation can open it again.
    virtual void wait(int timeoutMs) = 0;
    // Ends the present wait, or the next one at once. Any thread.
    virtual void wake() = 0;
    // Starts the thread that waits on it as the backend starts its own
    // threads (a close request stays with the event loop's thread).
    virtual std::thread startWaiter(std::function<void()> body) { return std::thread(std::move(body)); }

    static constexpr int kLostPortRetryMs = 1000;
};

// Handler of the one window: (message, parameter) -> result (always 0 here).
using MessageHandler = std::function<int(int message, int parameter)>;

class Platform {
public:
    virtual ~Platform() = default;

    // ---- Serial ports, numbered 1..256. Any operation on a number outside
    // 1..256 or on a port that is not open does nothing and returns 0.
    // Opens "COMn" at the baud rate, 8 data bits, no parity, one stop bit;
    // read time-outs 1000 ms between bytes, 5 ms per requested byte, no
    // constant. DTR and RTS are held low and flow control is off from the
    // open to the close, and input already waiting is discarded. Returns 1
    // on success, 0 on failure.
    //
    // A port whose device hangs up, fails or goes away stays open in name:
    // reads give nothing and writes are dropped, and at most once a second
    // the next read, count or write opens the same COM number again with
    // the same settings. A write that finds no room for 2 s drops the rest,
    // and later writes to that port are dropped at once until the far side
    // takes bytes again.
    virtual int comOpen(int port, int baudRate) = 0;
    // Reads return at once with whatever has arrived.
    virtual void comReadReturnsAtOnce(int port) = 0;
    // Data bits and parity; one stop bit for stopBitCode 1, two for any other.
    virtual void comSetLine(int port, int dataBits, int parity, int stopBitCode) = 0;
    virtual int comBytesWaiting(int port) = 0;
    // Reads up to maximum bytes; buffer then holds exactly the bytes read.
    virtual int comRead(int port, std::string& buffer, int maximum) = 0;
    virtual void comWrite(int port, std::string_view bytes) = 0;
    // Closes the port and forgets it: a lost port is not opened again.
    virtual void comClose(int port) = 0;
    // The port number of the pass-through pair the platform made itself
    // (Linux, --cat-link PATH), or 0 when there is none. Opening it fails
    // when the pair could not be made.
    virtual int catLinkPort() { return 0; }
    // A watch for bytes on this platform's serial ports, or null when the
    // backend has none (then the caller serves the ports from its own loop).
    virtual std::unique_ptr<PortWatch> makePortWatch() { return nullptr; }
    // The platform whose serial operations may be called from a thread other
    // than the event loop's, on a port the loop no longer uses at the same
    // time (two ports may be used from two threads at once); a decorator
    // returns its backend's. Its operations never speak.
    virtual Platform& serialPorts() { return *this; }

    // ---- Sound. path is the prompt folder and the prompt name as asked for
    // ("wave\\usb.wav", "wave\\point"): ".wav" is added when the name has no
    // extension. Foreground: returns when the recording has ended.
    // Background: returns at once; cut off by the next sound. A missing or
    // unreadable file plays nothing and returns at once.
    virtual void playWave(const std::string& path, bool background) = 0;
    // Speaks now what an output collects into phrases (the operator's own
    // speech): the program calls it before it looks at the radio's answers,
    // so that the words before a wait are heard before the wait.
    virtual void flushSpeech() {}

    // ---- The one window.
    // Returns false when no window can be made (no display): the backend has
    // then said why on standard error.
    virtual bool openWindow(int x, int y, int width, int height, const std::string& title,
                            MessageHandler handler) = 0;
    virtual void moveTo(int x, int y) = 0;
    // Draws black on opaque white at the text position, then moves the
    // position right by the width drawn. A CR LF at the end is dropped.
    virtual void print(std::string_view text) = 0;
    virtual void setFont(const std::string& face, int points, int weight) = 0;
    virtual void startTimer(int milliseconds, int id) = 0;
    virtual void stopTimer(int id) = 0;
    // Blocks until at least one event is queued, then delivers all queued
    // events to the handler and returns. When no event can come any more
    // (the system ends the message queue) it delivers a close request.
    virtual void waitForEvents() = 0;
    virtual void closeWindow() = 0;

    // ---- Text files; a handle is 0 while not open.
    // mode 'R' read an existing file, 'W' create or empty, 'A' append.
    // On failure the handle is left as it was.
    virtual bool openText(int& handle, const std::string& name, char mode) = 0;
    // Reads the next line (ended by CR LF, CR or LF, which are removed) of at
    // most 255 characters; the rest of a longer line is skipped. Returns
    // false at the end of the file, with the buffer emptied. With handle 0
    // the buffer is left unchanged and false is returned.
    virtual bool readLine(int handle, std::string& buffer) = 0;
    // Writes the text and CR LF, and flushes it to the file.
    virtual void writeLine(int handle, std::string_view text) = 0;
    virtual void closeText(int& handle) = 0;
    virtual bool deleteFile(const std::string& name) = 0;
    // Replaces `to` by `from` in one step (the file `to` may exist), with
    // the content of `from` on disk first, so a power cut leaves either file.
    virtual bool renameFile(const std::string& from, const std::string& to) = 0;

    // ---- Local date "dd-MM-yyyy" and time "HH:mm:ss".
    virtual std::string currentDate() = 0;
    virtual std::string currentTime() = 0;

    // ---- Problems a helper or a log must see as well as hear: one plain
    // line (the program's name first) on standard error.
    virtual void reportProblem(std::string_view line);
    // The full path of a file name in the folder the program runs in.
    virtual std::string fullPathOf(const std::string& name);

    // ---- Console of the port finder.
    virtual void consoleOpen() = 0;
    virtual void consoleWrite(std::string_view text) = 0;
    // One pending key press as a one-character text (further pending input is
    // discarded), or empty text when none is pending. Never waits.
    virtual std::string consoleReadKey() = 0;
    virtual void consoleClose() = 0;
};

// Options both programs accept on their command line.
struct PlatformOptions {
    // --speech-log FILE: one line per prompt played (milliseconds since
    // start, a tab, the prompt name, and a tab and "background" for a
    // background prompt).
    std::string speechLogPath;
    // --audio-device NAME: play prompts on this audio device, not the
    // system's default one (which may be the radio's own USB sound card).
    std::string audioDevice;
    // --list-audio-devices: print the names --audio-device takes and end.
    bool listAudioDevices = false;
    // --speech NAME: the output that speaks the prompts: "recordings" (the
    // default, the WAV files of the prompt folder), "speech-dispatcher"
    // (Linux), "nvda" or "sapi" (Windows). The backend refuses a name it
    // does not offer.
    std::string speech = "recordings";
    // --speech-rate N: -100 (slowest) to 100, passed to the speech service.
    int speechRate = 0;
    // --braille: every phrase also shown on the braille display.
    bool braille = false;
    // --language LANG: the language spoken ("de"), one with a vocabulary
    // table; empty: the system's (see platform/languages.h).
    std::string language;
    // --cat-link PATH (Linux): make a pseudo-terminal pair for the
    // pass-through port, PATH a symbolic link to the side another CAT
    // program opens; it takes the place of configuration line 7.
    std::string catLinkPath;
    // --first-start (vorlin, from the desktop or Start-menu entry): set up
    // a working folder that holds no vor-lin.cfg (see setUpFirstStart).
    bool firstStart = false;
    // --help, --version: the program prints its usage or version and ends.
    bool showHelp = false;
    bool showVersion = false;
    // Set when an argument was not understood; describes it.
    std::string error;
};

PlatformOptions parsePlatformOptions(int argc, char** argv);
// The options that choose how the operator hears and reads (audio device,
// speech, rate, braille), as arguments for the other program.
std::vector<std::string> outputOptionsOf(const PlatformOptions& options);
// The lines of --help that describe the options above, one a line.
std::string platformOptionsHelp();

// The first start from the desktop or Start-menu entry: when the folder the
// panel runs in holds no vor-lin.cfg, the sample installed with the program
// is put there and the port finder (installed beside the panel) runs first,
// with the operator's speech options, to write the radio's port and speed
// into it. Nothing happens when the file is there. Problems are reported on
// standard error, and the panel then starts as it would without the option.
void setUpFirstStart(const PlatformOptions& options);
// The part of it both backends share: when the working folder holds no
// vor-lin.cfg, copies sample (the installed one, found from the program's
// folder; empty when that folder is unknown) into it. Returns whether it did,
// that is whether the port finder is to run; says why not on standard error.
bool putSampleConfiguration(const std::filesystem::path& sample);

// Made by the backend chosen at build time (posix or win32).
std::unique_ptr<Platform> createPlatform(const PlatformOptions& options);

}  // namespace vorlin
