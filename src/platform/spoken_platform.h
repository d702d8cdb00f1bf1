#pragma once
// A Platform that speaks the program's prompts through the operator's own
// speech service and shows them on a braille display, around the backend
// that plays the recordings. Everything but sound goes straight through.
//
// Prompts are collected into a phrase and the phrase is spoken at once when
// the program would wait anyway: at each "delay" (which stays a real wait),
// before any read of the radio, when the handling of a window message ends,
// and before the program blocks for events. So "one four point zero seven
// four megahertz" is one utterance and not seven, and the radio exchange
// keeps its order and its pauses. The help text, a background prompt, is a
// phrase of its own that is not waited for and is cut off by the next prompt.
// When the service fails or does not answer, the phrase is played with the
// recordings, and so is everything after it.
//
// The speech log is written here for every prompt, whichever output speaks
// it, in the backend's format.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/speech_service.h"

namespace vorlin {

struct SpokenPlatformSettings {
    // --speech-log FILE; empty for none.
    std::string speechLogPath;
    // The wait the prompt "delay" stands for (its recording's length).
    int pauseMs = 100;
    // Waits pauseMs; a real sleep unless a test counts the pauses.
    std::function<void(int milliseconds)> pause;
    // Runs before the program blocks in speech (the window shows what was drawn).
    std::function<void()> beforeBlocking;
    // One line for the operator on standard error.
    std::function<void(const std::string& message)> warn;
};

class SpokenPlatform : public Platform {
public:
    // speech may be null (braille beside the recordings), braille may be null.
    SpokenPlatform(Platform& recordings, std::unique_ptr<SpeechService> speech,
                   std::unique_ptr<BrailleOutput> braille, SpokenPlatformSettings settings);
    // Owns the backend.
    SpokenPlatform(std::unique_ptr<Platform> recordings, std::unique_ptr<SpeechService> speech,
                   std::unique_ptr<BrailleOutput> braille, SpokenPlatformSettings settings);
    ~SpokenPlatform() override;

    // False when the speech log cannot be written; logError() says why.
    bool logOk() const { return settings_.speechLogPath.empty() || log_ != nullptr; }
    const std::string& logError() const { return logError_; }
    // Whether phrases still go to the speech service (false after a fallback).
    bool speaking() const { return speech_ != nullptr && !fellBack_; }
    Platform& recordings() { return inner_; }

    int comOpen(int port, int baudRate) override { return inner_.comOpen(port, baudRate); }
    void comReadReturnsAtOnce(int port) override { inner_.comReadReturnsAtOnce(port); }
    void comSetLine(int port, int dataBits, int parity, int stopBitCode) override {
        inner_.comSetLine(port, dataBits, parity, stopBitCode);
    }
    int comBytesWaiting(int port) override;
    int comRead(int port, std::string& buffer, int maximum) override;
    void comWrite(int port, std::string_view bytes) override { inner_.comWrite(port, bytes); }
    void comClose(int port) override { inner_.comClose(port); }
    int catLinkPort() override { return inner_.catLinkPort(); }
    std::unique_ptr<PortWatch> makePortWatch() override { return inner_.makePortWatch(); }
    Platform& serialPorts() override { return inner_.serialPorts(); }

    void playWave(const std::string& path, bool background) override;
    void flushSpeech() override { flush(); }

    bool openWindow(int x, int y, int width, int height, const std::string& title,
                    MessageHandler handler) override;
    void moveTo(int x, int y) override { inner_.moveTo(x, y); }
    void print(std::string_view text) override { inner_.print(text); }
    void setFont(const std::string& face, int points, int weight) override {
        inner_.setFont(face, points, weight);
    }
    void startTimer(int milliseconds, int id) override { inner_.startTimer(milliseconds, id); }
    void stopTimer(int id) override { inner_.stopTimer(id); }
    void waitForEvents() override;
    void closeWindow() override;

    bool openText(int& handle, const std::string& name, char mode) override {
        return inner_.openText(handle, name, mode);
    }
    bool readLine(int handle, std::string& buffer) override { return inner_.readLine(handle, buffer); }
    void writeLine(int handle, std::string_view text) override { inner_.writeLine(handle, text); }
    void closeText(int& handle) override { inner_.closeText(handle); }
    bool deleteFile(const std::string& name) override { return inner_.deleteFile(name); }
    bool renameFile(const std::string& from, const std::string& to) override {
        return inner_.renameFile(from, to);
    }

    std::string currentDate() override { return inner_.currentDate(); }
    std::string currentTime() override { return inner_.currentTime(); }

    void consoleOpen() override { inner_.consoleOpen(); }
    void consoleWrite(std::string_view text) override { inner_.consoleWrite(text); }
    std::string consoleReadKey() override { return inner_.consoleReadKey(); }
    void consoleClose() override;

    // Speaks and shows the prompts collected since the last phrase.
    void flush();

private:
    std::unique_ptr<Platform> owned_;
    Platform& inner_;
    std::unique_ptr<SpeechService> speech_;
    std::unique_ptr<BrailleOutput> braille_;
    SpokenPlatformSettings settings_;
    std::FILE* log_ = nullptr;
    std::string logError_;
    std::chrono::steady_clock::time_point start_;
    bool fellBack_ = false;
    bool backgroundSpeaking_ = false;
    // The phrase being collected: the paths as asked (played with the
    // recordings after a fallback) and their prompt names.
    std::vector<std::string> pendingPaths_;
    std::vector<std::string> pendingNames_;

    void writeLog(const std::string& name, bool background);
    void fallBack(const std::string& why);
};

// The platform both programs run on, given the options: the backend itself,
// or the backend inside a SpokenPlatform when --speech or --braille asks for
// the operator's own outputs. Backends call this from createPlatform.
struct OwnOutputs {
    std::unique_ptr<SpeechService> speech;
    std::unique_ptr<BrailleOutput> braille;
};
// programName starts each message on standard error.
std::unique_ptr<SpokenPlatform> wrapWithOwnOutputs(std::unique_ptr<Platform> backend, OwnOutputs outputs,
                                                   const PlatformOptions& options,
                                                   const std::string& programName,
                                                   std::function<void()> beforeBlocking);

}  // namespace vorlin
