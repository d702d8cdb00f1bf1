#pragma once
// The radio's one serial line, shared between the panel and another CAT
// program on the pass-through port.
//
// The panel reaches the machine through this platform; before sharing
// starts every call goes straight through. Once it starts, a link thread of
// its own serves the pass-through port: another program's command goes to
// the radio as soon as it is complete and the line is free, and each answer
// goes back as soon as it arrives, also while the panel's thread speaks or
// waits. The two take turns: a turn is the commands one side wrote together
// and the answers its queries are waiting for; the other side's commands
// wait (written in order when the turn ends) until those answers came or
// the radio's answer time has passed. Every answer the radio sends goes to
// whoever asked for it: a query is matched by its letters, in the order the
// queries were written ("?;" to the oldest), so an answer the panel waits
// for never reaches the other program, nor the reverse. Frames nobody asked
// for (auto-info) go to the panel, and also to the other program once it
// has switched auto-info on itself.
//
// The other program's commands reach the radio as it wrote them (only bytes
// outside printable text are left out); what the panel must follow (a mode
// it set, a VFO A frequency it read) and the debug records are kept as
// notes for the panel's thread, which takes them on its next tick.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace vorlin {

// What the panel's thread learns from the other program's traffic.
struct LineNote {
    enum class Kind {
        Log,        // a debug record: tag and text
        ModeSet,    // the other program set the mode: text is the radio's mode digit
        VfoAAnswer  // the radio's answer to its "FA;": text is the whole frame
    };
    Kind kind = Kind::Log;
    std::string tag;
    std::string text;
};

class SharedLine : public Platform {
public:
    // Milliseconds on a steady clock; a test gives its own.
    using Clock = std::function<std::int64_t()>;

    explicit SharedLine(Platform& outer, Clock clock = {});
    ~SharedLine() override;
    SharedLine(const SharedLine&) = delete;
    SharedLine& operator=(const SharedLine&) = delete;

    // Starts sharing radioPort with relayPort (both open). With a platform
    // that can watch its ports a link thread serves the pass-through port;
    // without, the pass-through is served at every call the panel makes on
    // the radio port and at serve().
    void share(int radioPort, int relayPort);
    // Ends sharing: the link thread is stopped (its serial calls do not
    // wait: at most a write's stall on a far side that takes nothing).
    void stopSharing();
    bool sharing() const;

    // One round of the link thread's work, without waiting: reads the other
    // program's commands, the radio's answers, writes what may be written.
    // Returns how long the next wait may last (-1: until something comes).
    int serve();

    // The notes gathered since the last call, in order.
    std::vector<LineNote> takeNotes();
    // The other program's meta-mode levels as it last set them ("K22;" is
    // 2 for K2), -1 while it set none.
    int otherK2() const;
    int otherK3() const;

    // How long a query past its answer time is remembered, so that its late
    // answer still goes to whoever asked.
    static constexpr int kLateKeptMs = 1000;
    static constexpr std::size_t kBufferTop = 4096;
    static constexpr std::size_t kNotesTop = 256;

    // ---- Platform: the radio port is shared, the rest goes through.
    int comOpen(int port, int baudRate) override { return outer_.comOpen(port, baudRate); }
    void comReadReturnsAtOnce(int port) override { outer_.comReadReturnsAtOnce(port); }
    void comSetLine(int port, int dataBits, int parity, int stopBitCode) override {
        outer_.comSetLine(port, dataBits, parity, stopBitCode);
    }
    int comBytesWaiting(int port) override;
    int comRead(int port, std::string& buffer, int maximum) override;
    void comWrite(int port, std::string_view bytes) override;
    void comClose(int port) override;
    int catLinkPort() override { return outer_.catLinkPort(); }
    std::unique_ptr<PortWatch> makePortWatch() override { return outer_.makePortWatch(); }
    Platform& serialPorts() override { return outer_.serialPorts(); }

    void playWave(const std::string& path, bool background) override { outer_.playWave(path, background); }
    void flushSpeech() override { outer_.flushSpeech(); }

    bool openWindow(int x, int y, int width, int height, const std::string& title,
                    MessageHandler handler) override {
        return outer_.openWindow(x, y, width, height, title, std::move(handler));
    }
    void moveTo(int x, int y) override { outer_.moveTo(x, y); }
    void print(std::string_view text) override { outer_.print(text); }
    void setFont(const std::string& face, int points, int weight) override {
        outer_.setFont(face, points, weight);
    }
    void startTimer(int milliseconds, int id) override { outer_.startTimer(milliseconds, id); }
    void stopTimer(int id) override { outer_.stopTimer(id); }
    void waitForEvents() override { outer_.waitForEvents(); }
    void closeWindow() override { outer_.closeWindow(); }

    bool openText(int& handle, const std::string& name, char mode) override {
        return outer_.openText(handle, name, mode);
    }
    bool readLine(int handle, std::string& buffer) override { return outer_.readLine(handle, buffer); }
    void writeLine(int handle, std::string_view text) override { outer_.writeLine(handle, text); }
    void closeText(int& handle) override { outer_.closeText(handle); }
    bool deleteFile(const std::string& name) override { return outer_.deleteFile(name); }
    bool renameFile(const std::string& from, const std::string& to) override {
        return outer_.renameFile(from, to);
    }
    std::string currentDate() override { return outer_.currentDate(); }
    std::string currentTime() override { return outer_.currentTime(); }
    void reportProblem(std::string_view line) override { outer_.reportProblem(line); }
    std::string fullPathOf(const std::string& name) override { return outer_.fullPathOf(name); }
    void consoleOpen() override { outer_.consoleOpen(); }
    void consoleWrite(std::string_view text) override { outer_.consoleWrite(text); }
    std::string consoleReadKey() override { return outer_.consoleReadKey(); }
    void consoleClose() override { outer_.consoleClose(); }

private:
    enum class Side { Panel, Other };
    // A query written and the letters of the answer it waits for.
    struct Asked {
        Side side;
        std::string letters;
        std::int64_t until;
    };

    Platform& outer_;
    Platform& lines_;  // the serial ports, callable from the link thread
    Clock clock_;

    mutable std::mutex mutex_;
    int radio_ = 0;
    int relay_ = 0;
    std::atomic<bool> sharing_{false};  // read without the lock on every call
    std::deque<Asked> asked_;           // written, answer awaited, in order
    std::deque<Asked> late_;            // past their time, kept for a late answer
    std::string partial_;               // the radio's bytes of a frame not yet ended
    std::int64_t partialSince_ = 0;
    std::string forPanel_;                   // answers waiting for the panel to read
    std::string forOther_;                   // answers waiting to be written to the other program
    std::string otherInput_;                 // the other program's bytes of a command not yet ended
    bool otherOverlong_ = false;             // dropping a command too long to be one
    std::deque<std::string> otherCommands_;  // complete, waiting for the line
    std::string panelWaiting_;               // the panel's commands waiting for the other's turn to end
    Side lastWriter_ = Side::Panel;
    std::int64_t lastWriteAt_ = 0;
    std::int64_t bandChangeUntil_ = 0;
    int otherAutoInfo_ = 0;
    int otherK2_ = -1;
    int otherK3_ = -1;
    std::vector<LineNote> notes_;

    std::unique_ptr<PortWatch> watch_;
    std::thread thread_;
    bool stopping_ = false;

    std::int64_t now() const;
    void note(LineNote::Kind kind, std::string tag, std::string text);
    bool turnOf(Side side) const;
    // Writes bytes to the radio for side and notes the queries among them.
    void writeLocked(Side side, std::string_view bytes, std::int64_t t);
    // Reads what the radio sent and hands each frame to its reader.
    void pumpLocked(std::int64_t t);
    void routeLocked(std::string_view bytes, std::int64_t t);
    void routeFrameLocked(const std::string& frame, std::int64_t t);
    void deliverLocked(Side side, const std::string& frame);
    void expireLocked(std::int64_t t);
    // What a read of the panel's does first: the radio's new bytes routed,
    // queries past their time given up, the line handed on.
    void catchUpLocked();
    // Writes what waits for the line, when the turn allows.
    void takeTurnsLocked(std::int64_t t);
    void takeOtherBytesLocked(const std::string& bytes);
    // Reads the pass-through port and writes the answers for it (the link
    // thread's side; without one, the panel's).
    int serveOnce(bool watching);
    void run();
};

}  // namespace vorlin
