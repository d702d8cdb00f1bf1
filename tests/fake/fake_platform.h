#pragma once
// A deterministic platform for tests: scripted serial ports, prompts and
// drawing recorded in order, an in-memory file system, queued events and a
// fixed clock. Nothing sleeps and nothing touches the real machine.
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vorlin::testing {

struct FakePort {
    bool exists = true;  // comOpen succeeds
    bool open = false;
    int baudRate = 0;
    int dataBits = 8;
    int parity = 0;
    int stopBits = 1;
    bool readsAtOnce = false;
    int openCount = 0;
    std::string incoming;             // bytes sent by the far side, not yet read
    std::vector<std::string> writes;  // every comWrite, in order
    std::vector<int> readMaximums;    // the maximum asked for by every comRead
    // What the far side answers to a write; appended to `incoming`.
    std::function<std::string(FakePort& port, const std::string& written)> responder;
};

struct FakeDrawing {
    int x = 0;
    int y = 0;
    std::string face;
    int points = 0;
    int weight = 0;
    std::string text;
};

// One entry of the journal: everything the program did, in order.
struct FakeEntry {
    enum class Kind { Write, Say, Draw };
    Kind kind = Kind::Write;
    int port = 0;             // Write
    std::string text;         // bytes written, prompt name, or text drawn
    bool background = false;  // Say
    FakeDrawing drawing;      // Draw
};

class FakePlatform : public Platform {
public:
    FakePlatform();

    // ---- Platform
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
    bool openText(int& handle, const std::string& name, char mode) override;
    bool readLine(int handle, std::string& buffer) override;
    void writeLine(int handle, std::string_view text) override;
    void closeText(int& handle) override;
    bool deleteFile(const std::string& name) override;
    bool renameFile(const std::string& from, const std::string& to) override;
    std::string currentDate() override { return date; }
    std::string currentTime() override { return time; }
    void reportProblem(std::string_view line) override { problems.emplace_back(line); }
    std::string fullPathOf(const std::string& name) override { return "/home/op/radio/" + name; }
    void consoleOpen() override { consoleIsOpen = true; }
    void consoleWrite(std::string_view text) override { consoleOutput.append(text); }
    std::string consoleReadKey() override;
    void consoleClose() override { consoleIsOpen = false; }

    // ---- Script and inspection
    FakePort& port(int n) { return ports_[n]; }
    // Bytes the far side of port n sends now.
    void radioSends(int n, const std::string& bytes) { ports_[n].incoming += bytes; }

    // Prompt names played, in order (the folder prefix removed).
    std::vector<std::string> said() const;
    // Each write to port n, in order.
    std::vector<std::string> written(int n) const;
    // Writes to port n as "> bytes" and prompts as "say name" ("say& name"
    // for a background prompt), in the order they happened.
    std::vector<std::string> session(int n) const;
    // Drawings as "x,y text" in order; with fonts as "x,y face/points/weight text".
    std::vector<std::string> drawn(bool withFonts = false) const;
    void clearJournal() { journal.clear(); }

    // Queued window messages, delivered by waitForEvents. When the queue is
    // empty, waitForEvents delivers a close request (the script is over).
    void queueKey(int virtualKey);  // key down then key up
    void queueMessage(int message, int parameter) { events.emplace_back(message, parameter); }
    // Delivers one message straight to the window's handler.
    int deliver(int message, int parameter);

    // Files: name -> content (lines ended by CR LF as written).
    std::map<std::string, std::string> files;
    std::set<std::string> unwritableFiles;  // 'W'/'A' opens and deletes fail
    std::string fileText(const std::string& name) const;
    std::vector<std::string> fileLines(const std::string& name) const;
    void setFileLines(const std::string& name, const std::vector<std::string>& lines);

    std::vector<FakeEntry> journal;
    std::vector<std::string> problems;                         // reportProblem's lines, in order
    std::function<void(const std::string& promptName)> onSay;  // runs as a prompt plays

    std::deque<std::pair<int, int>> events;
    MessageHandler handler;
    bool windowOpen = false;
    bool windowFails = false;
    std::string windowTitle;
    int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
    std::map<int, int> timers;  // id -> period

    std::string date = "16-12-2026";
    std::string time = "10:22:08";

    bool consoleIsOpen = false;
    std::string consoleOutput;
    std::deque<std::string> consoleKeys;  // one per consoleReadKey call

private:
    struct OpenFile {
        std::string name;
        char mode = 'R';
        std::size_t position = 0;
    };
    std::map<int, FakePort> ports_;
    std::map<int, OpenFile> openFiles_;
    int nextHandle_ = 1;
    int textX_ = 0, textY_ = 0;
    std::string face_ = "System";
    int points_ = 10, weight_ = 400;
    bool valid(int n) const { return n >= 1 && n <= kMaxPorts; }
    FakePort* openPort(int n);
};

}  // namespace vorlin::testing
