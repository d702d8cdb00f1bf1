/*
 * Answers Platform calls by handing them to the parts it owns, some held by value and two through
 * unique_ptr. Serial, text file, console and window calls are one-line forwards, so their results
 * and limits come from the part and are changed there. Deleting and renaming files, the date and
 * time, and the CAT link's port number come from functions outside those parts. sound() and
 * window() give access to the concrete objects behind the interface.
 */
#pragma once
// The Linux platform: termios serial ports, SDL2 sound, window, timer and
// keys, stdio text files and a terminal console.
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/cat_link.h"
#include "platform/posix/console.h"
#include "platform/posix/file_system.h"
#include "platform/posix/main_window.h"
#include "platform/posix/prompt_sound.h"
#include "platform/posix/serial_ports.h"
#include "platform/text_files.h"

namespace vorlin::posix {

class PosixPlatform : public Platform {
public:
    // Must leave sound_ and window_ set: ready(), the window calls and the two accessors
    // dereference them without a check.
    explicit PosixPlatform(const PlatformOptions& options);
    ~PosixPlatform() override;

    // False when the speech log asked for cannot be written.
    bool ready() const { return sound_->logOk(); }

    int comOpen(int port, int baudRate) override { return serial_.open(port, baudRate); }
    void comReadReturnsAtOnce(int port) override { serial_.readReturnsAtOnce(port); }
    void comSetLine(int port, int dataBits, int parity, int stopBitCode) override {
        serial_.setLine(port, dataBits, parity, stopBitCode);
    }
    int comBytesWaiting(int port) override { return serial_.bytesWaiting(port); }
    int comRead(int port, std::string& buffer, int maximum) override {
        return serial_.read(port, buffer, maximum);
    }
    void comWrite(int port, std::string_view bytes) override { serial_.write(port, bytes); }
    void comClose(int port) override { serial_.close(port); }
    int catLinkPort() override { return catLink().port(); }
    std::unique_ptr<PortWatch> makePortWatch() override;

    void playWave(const std::string& path, bool background) override;

    // The handler is moved on to the window, so whatever it captures by reference must outlive the
    // window's use of it.
    bool openWindow(int x, int y, int width, int height, const std::string& title,
                    MessageHandler handler) override {
        return window_->open(x, y, width, height, title, std::move(handler));
    }
    void moveTo(int x, int y) override { window_->moveTo(x, y); }
    void print(std::string_view text) override { window_->print(text); }
    void setFont(const std::string& face, int points, int weight) override {
        window_->setFont(face, points, weight);
    }
    void startTimer(int milliseconds, int id) override { window_->startTimer(milliseconds, id); }
    void stopTimer(int id) override { window_->stopTimer(id); }
    void waitForEvents() override { window_->waitForEvents(); }
    void closeWindow() override { window_->close(); }

    // The handle goes by reference here and in closeText, so the text file code can change the
    // caller's own variable; reading and writing take only a copy.
    bool openText(int& handle, const std::string& name, char mode) override {
        return files_.open(handle, name, mode);
    }
    bool readLine(int handle, std::string& buffer) override { return files_.readLine(handle, buffer); }
    void writeLine(int handle, std::string_view text) override { files_.writeLine(handle, text); }
    void closeText(int& handle) override { files_.close(handle); }
    // Works by name, as renameFile does, and does not consult files_ about handles it may have
    // open.
    bool deleteFile(const std::string& name) override { return removeFile(name); }
    bool renameFile(const std::string& from, const std::string& to) override { return replaceFile(from, to); }

    std::string currentDate() override { return localDate(); }
    std::string currentTime() override { return localTime(); }

    void consoleOpen() override { console_.open(); }
    void consoleWrite(std::string_view text) override { console_.write(text); }
    std::string consoleReadKey() override { return console_.readKey(); }
    void consoleClose() override { console_.close(); }

    // The reference is borrowed: it must not be kept beyond the platform's life.
    PromptSound& sound() { return *sound_; }
    MainWindow& window() { return *window_; }

private:
    SerialPorts serial_;
    TextFiles files_;
    Console console_;
    // PromptSound::play holds the calling thread for about a foreground prompt's length, even when
    // no device opens.
    std::unique_ptr<PromptSound> sound_;
    // Members are destroyed in reverse order, so unless the destructor's body releases them
    // sooner, the window goes before the sound, whose destructor may wait for its device thread.
    std::unique_ptr<MainWindow> window_;
};

}  // namespace vorlin::posix
