#pragma once
// The thread that owns a speech or braille engine on Windows. The engines'
// calls wait without a limit (a screen reader's RPC, SAPI's blocking Speak,
// SAPI's voice creation), so they run on a thread of their own, made there
// (COM's apartment is per thread), one call at a time in the order asked.
// The window's thread only ever waits for that thread with a time limit,
// and keeps handling its messages meanwhile: it never hangs on an engine
// that went quiet.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/speech_service.h"

namespace vorlin::win32 {

// What an engine does, on the one thread that owns it.
class Engine {
public:
    virtual ~Engine() = default;
    // Returns when the phrase has been spoken (wait) or at once; false on failure.
    virtual bool say(const std::wstring& text, bool wait) = 0;
    // Ends what the engine is saying.
    virtual void stop() = 0;
    // Shows a message on the braille display.
    virtual void show(const std::wstring& text) = 0;
};

// Makes the engine on its thread; null, with the reason, when it cannot.
using EngineFactory = std::function<std::unique_ptr<Engine>(std::string& error)>;

// Waits for the object to be signalled or the time to pass (true when
// signalled); the window's backend waits so while looking at its messages.
using EngineWaiter = std::function<bool(HANDLE object, DWORD milliseconds)>;

// How long the end of the program waits for the engine's thread to deliver
// the calls still queued (the cancel of the help text); a thread that has
// not finished by then is left to the end of the process.
inline constexpr std::chrono::milliseconds kEngineEndLimit{1000};

// How long the start waits for an engine to be made (SAPI's voice, NVDA's
// answer to "is it running") before it speaks with the recordings instead.
inline constexpr std::chrono::milliseconds kEngineStartLimit{5000};

class EngineThread;

// Starts the engine's thread and waits at most `limit` for the engine to be
// made. Null, with the reason in `error`, when it could not be made or gave
// no answer in time; the thread is then left to itself and never waited for.
std::shared_ptr<EngineThread> startEngine(EngineFactory factory, std::chrono::milliseconds limit,
                                          std::string& error);

// The speech service of an engine: phrases are waited for with `waiter` (a
// plain wait when it is empty). Its rate (-100..100) lengthens the phrases'
// expected lengths when slow.
std::unique_ptr<SpeechService> speechOf(std::shared_ptr<EngineThread> engine, std::string name, int rate,
                                        EngineWaiter waiter);

// The braille output of an engine: show() hands the message to the engine's
// thread and returns at once; of messages not yet shown only the newest is.
std::unique_ptr<BrailleOutput> brailleOf(std::shared_ptr<EngineThread> engine);

}  // namespace vorlin::win32
