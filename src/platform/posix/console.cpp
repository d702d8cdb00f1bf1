/*
 * Switches the terminal on standard input to unbuffered, silent key reading and puts it back
 * afterwards. Opening saves the settings and sets a flag; closing, normal exit and the caught
 * signals all go through one restore that acts only while that flag is set. The saved state
 * belongs to the process, not to a Console object.
 */
#include "platform/posix/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace vorlin::posix {

namespace {

// The terminal's settings before the console took it over; restored at
// close, at exit and on a fatal signal, so the shell is never left without echo.
termios savedTerminal{};
volatile std::sig_atomic_t terminalChanged = 0;

// Also runs inside a signal handler, so it does no more than one tcsetattr call and a flag update;
// repeated calls do nothing.
void restoreTerminal() {
    if (terminalChanged != 0) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        terminalChanged = 0;
    }
}

void restoreAndDie(int signalNumber) {
    restoreTerminal();
    // With the default action back, the raised signal ends the process once this handler returns,
    // so the parent sees a death by signal.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void installRestorers() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    std::atexit(restoreTerminal);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action {};
        struct sigaction previous {};
        action.sa_handler = restoreAndDie;
        sigemptyset(&action.sa_mask);
        // Leave alone a signal someone already handles or ignores.
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL) {
            ::sigaction(signalNumber, &action, nullptr);
        }
    }
}

}  // namespace

Console::~Console() {
    close();
}

void Console::open() {
    // A second open would otherwise save the already changed settings as the ones to restore.
    if (terminalChanged != 0 || ::isatty(STDIN_FILENO) == 0) {
        return;
    }
    termios tio{};
    if (::tcgetattr(STDIN_FILENO, &tio) != 0) {
        return;
    }
    savedTerminal = tio;
    installRestorers();
    // ISIG stays as it was, so Ctrl+C can still raise SIGINT.
    tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at zero, read returns at once even when no byte is there.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &tio) == 0) {
        terminalChanged = 1;
    }
}

void Console::write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string Console::readKey() {
    if (::isatty(STDIN_FILENO) == 0) {
        return {};
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) {
        return {};
    }
    char key = 0;
    if (::read(STDIN_FILENO, &key, 1) != 1) {
        return {};
    }
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    return std::string(1, key);
}

void Console::close() {
    restoreTerminal();
}

}  // namespace vorlin::posix
