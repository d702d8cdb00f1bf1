#include "platform/posix/main_window.h"

#include <fontconfig/fontconfig.h>

#ifdef VORLIN_HAVE_XLIB
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif
#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace vorlin::posix {

namespace {

// SIGINT or SIGTERM while the window is open is a close request, so the
// program saves its memory file on the way out. A second one ends it at once.
volatile std::sig_atomic_t closeSignalled = 0;

void onCloseSignal(int signalNumber) {
    closeSignalled = 1;
    std::signal(signalNumber, SIG_DFL);
}

void catchCloseSignals() {
    for (int signalNumber : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        struct sigaction previous {};
        action.sa_handler = onCloseSignal;
        sigemptyset(&action.sa_mask);
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL) {
            ::sigaction(signalNumber, &action, nullptr);
        }
    }
}

// True unless SDL chose a driver that shows nothing without having been
// asked for it by name (SDL_VIDEODRIVER=offscreen, as the tests do).
bool invisibleDriverChosenAlone(std::string& driver) {
    const char* chosen = SDL_GetCurrentVideoDriver();
    driver = chosen != nullptr ? chosen : "";
    if (driver != "offscreen" && driver != "dummy" && driver != "evdev") {
        return false;
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked == nullptr || SDL_strcasecmp(asked, driver.c_str()) != 0;
}

bool hasValue(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// The display the environment names, as "DISPLAY=:0"; empty text when none.
std::string displayNamed() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (hasValue(variable)) {
            return std::string(variable) + "=" + std::getenv(variable);
        }
    }
    return {};
}

// How often a wait for events looks at the close signal.
constexpr int kSignalCheckMs = 1000;

// The keypad's digit and point keys in SDL's order (KP_1 to KP_9, KP_0,
// KP_PERIOD) as Windows delivers them: digits and VK_DECIMAL with NumLock
// on, the navigation keys printed on them with it off (5 is VK_CLEAR).
struct KeypadKey {
    int numLockOn;
    int numLockOff;
};
constexpr KeypadKey kKeypadKeys[] = {
    {97, 35},   // End
    {98, 40},   // Down
    {99, 34},   // Page Down
    {100, 37},  // Left
    {101, 12},  // Clear
    {102, 39},  // Right
    {103, 36},  // Home
    {104, 38},  // Up
    {105, 33},  // Page Up
    {96, 45},   // Insert
    {110, 46},  // Delete
};
static_assert(static_cast<std::size_t>(SDL_SCANCODE_KP_PERIOD - SDL_SCANCODE_KP_1 + 1) ==
              std::size(kKeypadKeys));

}  // namespace

int virtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode, bool numLock) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        return 'A' + (keycode - SDLK_a);
    }
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return 'A' + (scancode - SDL_SCANCODE_A);
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return '1' + (scancode - SDL_SCANCODE_1);
    }
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD) {
        const KeypadKey& key = kKeypadKeys[scancode - SDL_SCANCODE_KP_1];
        return numLock ? key.numLockOn : key.numLockOff;
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return 112 + (scancode - SDL_SCANCODE_F1);
    }
    switch (scancode) {
        case SDL_SCANCODE_0:
            return '0';
        case SDL_SCANCODE_KP_PLUS:
            return 107;  // VK_ADD
        case SDL_SCANCODE_KP_MINUS:
            return 109;  // VK_SUBTRACT
        case SDL_SCANCODE_KP_MULTIPLY:
            return 106;
        case SDL_SCANCODE_KP_DIVIDE:
            return 111;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return 13;
        case SDL_SCANCODE_BACKSPACE:
            return 8;
        case SDL_SCANCODE_TAB:
            return 9;
        case SDL_SCANCODE_ESCAPE:
            return 27;
        case SDL_SCANCODE_SPACE:
            return 32;
        case SDL_SCANCODE_PAGEUP:
            return 33;
        case SDL_SCANCODE_PAGEDOWN:
            return 34;
        case SDL_SCANCODE_END:
            return 35;
        case SDL_SCANCODE_HOME:
            return 36;
        case SDL_SCANCODE_LEFT:
            return 37;
        case SDL_SCANCODE_UP:
            return 38;
        case SDL_SCANCODE_RIGHT:
            return 39;
        case SDL_SCANCODE_DOWN:
            return 40;
        case SDL_SCANCODE_INSERT:
            return 45;
        case SDL_SCANCODE_DELETE:
            return 46;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return 16;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return 17;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return 18;
        case SDL_SCANCODE_SEMICOLON:
            return 186;
        case SDL_SCANCODE_EQUALS:
            return 187;  // VK_OEM_PLUS
        case SDL_SCANCODE_COMMA:
            return 188;
        case SDL_SCANCODE_MINUS:
            return 189;
        case SDL_SCANCODE_PERIOD:
            return 190;
        case SDL_SCANCODE_SLASH:
            return 191;
        case SDL_SCANCODE_GRAVE:
            return 192;
        case SDL_SCANCODE_LEFTBRACKET:
            return 219;
        case SDL_SCANCODE_BACKSLASH:
            return 220;
        case SDL_SCANCODE_RIGHTBRACKET:
            return 221;
        case SDL_SCANCODE_APOSTROPHE:
            return 222;
        default:
            return 0;
    }
}

int pixelsForPoints(int points) {
    if (points < 0) {
        points = -points;
    }
    return (points * 96 + 36) / 72;
}

FontFile findFont(const std::string& face, int weight) {
    FontFile result;
    if (FcInit() == FcFalse) {
        return result;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return result;
    }
    for (const char* family : {face.c_str(), "Arial", "Liberation Sans", "sans-serif"}) {
        if (*family != '\0') {
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        }
    }
    // Windows weights (400 normal, 700 bold; 0 means normal) are OpenType weights.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight <= 0 ? 400 : weight));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult outcome = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &outcome);
    if (match != nullptr) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            result.path = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
                result.index = index;
            }
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

bool MainWindow::onRealDisplay() {
    return !invisibleDriverChosenAlone(lastDriver_);
}

MainWindow::~MainWindow() {
    close();
}

bool MainWindow::open(int x, int y, int width, int height, const std::string& title, MessageHandler handler) {
    if (window_ != nullptr) {
        return false;
    }
    // A window's close button is a close request to the program, never a
    // quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A plain software surface: an accelerated one loads the GL stack, which
    // without a graphics card costs about a second before the first word.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!videoUp_) {
        const std::string display = displayNamed();
        if (display.empty() && std::getenv("SDL_VIDEODRIVER") == nullptr) {
            std::fprintf(stderr, "vorlin: cannot open the main window: no display (DISPLAY is not set)\n");
            return false;
        }
        // Only the kind of display the environment names is tried.
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
            if (display.rfind("DISPLAY=", 0) == 0 && !hasValue("WAYLAND_DISPLAY")) {
                SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
            } else if (!hasValue("DISPLAY")) {
                SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
            }
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "vorlin: cannot open the main window: no display (%s%s%s)\n",
                         display.c_str(), display.empty() ? "" : " cannot be reached: ", SDL_GetError());
            return false;
        }
        // Without a display SDL falls back to a window nobody can see; the
        // program must not run blind like that unless asked to.
        if (!onRealDisplay()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            std::fprintf(stderr, "vorlin: cannot open the main window: no display (%s cannot be reached)\n",
                         display.empty() ? "the display" : display.c_str());
            return false;
        }
        videoUp_ = true;
    }
    if (!ttfUp_) {
        if (TTF_Init() != 0) {
            std::fprintf(stderr, "vorlin: cannot open the main window: no text output (%s)\n",
                         SDL_GetError());
            return false;
        }
        ttfUp_ = true;
    }
    window_ = SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_SHOWN);
    if (window_ == nullptr) {
        std::fprintf(stderr, "vorlin: cannot open the main window: %s\n", SDL_GetError());
        return false;
    }
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
    if (canvas_ == nullptr) {
        std::fprintf(stderr, "vorlin: cannot open the main window: %s\n", SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    SDL_FillRect(canvas_, nullptr, SDL_MapRGB(canvas_->format, 255, 255, 255));
    drawn_.clear();
    // Keys arrive as key events only; no text input or input-method windows.
    SDL_StopTextInput();
    handler_ = std::move(handler);
    textX_ = 0;
    textY_ = 0;
    catchCloseSignals();
    xDisplay_ = nullptr;
    xConnection_ = -1;
#ifdef VORLIN_HAVE_XLIB
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display != nullptr) {
        xDisplay_ = info.info.x11.display;
        xConnection_ = ConnectionNumber(info.info.x11.display);
    }
#endif
    dirty_ = true;
    present();
    return true;
}

#ifdef VORLIN_HAVE_XLIB
namespace {

// SDL wakes a waiting event loop by sending an event to the window over a
// second X connection; when that arrives after the window was destroyed,
// the server answers BadWindow, and Xlib's default handler would end the
// program with code 1 after it had saved everything.
int ignoreErrorWhileClosing(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace
#endif

void MainWindow::close() {
#ifdef VORLIN_HAVE_XLIB
    if (window_ != nullptr) {
        XSetErrorHandler(ignoreErrorWhileClosing);
    }
#endif
    if (canvas_ != nullptr) {
        SDL_FreeSurface(canvas_);
        canvas_ = nullptr;
        drawn_.clear();
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    xDisplay_ = nullptr;
    xConnection_ = -1;
    for (auto& [key, font] : fonts_) {
        TTF_CloseFont(font);
    }
    fonts_.clear();
    if (ttfUp_) {
        TTF_Quit();
        ttfUp_ = false;
    }
    if (videoUp_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoUp_ = false;
    }
}

void MainWindow::present() {
    if (window_ == nullptr || !dirty_) {
        return;
    }
    SDL_Surface* shown = SDL_GetWindowSurface(window_);
    if (shown != nullptr) {
        SDL_BlitSurface(canvas_, nullptr, shown, nullptr);
        SDL_UpdateWindowSurface(window_);
    }
    dirty_ = false;
}

void MainWindow::moveTo(int x, int y) {
    textX_ = x;
    textY_ = y;
}

void MainWindow::setFont(const std::string& face, int points, int weight) {
    fontKey_ = FontKey{face, points == 0 ? 10 : points, weight};
}

TTF_Font* MainWindow::currentFont() {
    const auto cached = fonts_.find(fontKey_);
    if (cached != fonts_.end()) {
        return cached->second;
    }
    const auto& [face, points, weight] = fontKey_;
    const FontFile file = findFont(face, weight);
    TTF_Font* font = nullptr;
    if (!file.path.empty()) {
        font = TTF_OpenFontIndex(file.path.c_str(), pixelsForPoints(points), file.index);
    }
    // A failed look-up is remembered too, so it is not repeated on every print.
    fonts_[fontKey_] = font;
    return font;
}

void MainWindow::print(std::string_view text) {
    if (canvas_ == nullptr) {
        return;
    }
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") {
        text.remove_suffix(2);
    }
    // SDL_ttf takes NUL-ended Latin-1 text.
    const std::string line(text.substr(0, text.find('\0')));
    TTF_Font* font = currentFont();
    if (line.empty() || font == nullptr) {
        return;
    }
    for (const DrawnText& standing : drawn_) {
        if (standing.rect.x == textX_ && standing.rect.y == textY_ && standing.font == fontKey_ &&
            standing.text == line) {
            textX_ += standing.rect.w;
            return;
        }
    }
    const SDL_Color black{0, 0, 0, 255};
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* drawn = TTF_RenderText_Shaded(font, line.c_str(), black, white);
    if (drawn == nullptr) {
        return;
    }
    SDL_Rect where{textX_, textY_, drawn->w, drawn->h};
    SDL_BlitSurface(drawn, nullptr, canvas_, &where);
    textX_ += drawn->w;
    SDL_FreeSurface(drawn);
    std::erase_if(drawn_, [&where](const DrawnText& d) { return SDL_HasIntersection(&d.rect, &where); });
    drawn_.push_back(DrawnText{where, fontKey_, line});
    dirty_ = true;
}

void MainWindow::startTimer(int milliseconds, int id) {
    Timer& timer = timers_[id];
    timer.periodMs = static_cast<Uint32>(milliseconds > 0 ? milliseconds : 1);
    timer.nextDue = SDL_GetTicks64() + timer.periodMs;
}

void MainWindow::stopTimer(int id) {
    timers_.erase(id);
}

Uint32 MainWindow::millisecondsToNextTick(Uint32 limitMs) const {
    const Uint64 now = SDL_GetTicks64();
    Uint64 wait = limitMs;
    for (const auto& [id, timer] : timers_) {
        const Uint64 left = timer.nextDue > now ? timer.nextDue - now : 0;
        wait = std::min(wait, left);
    }
    return static_cast<Uint32>(wait);
}

// One tick for every timer whose time has come, however many periods passed
// while the program was busy.
void MainWindow::deliverDueTicks() {
    // The list's storage is kept from tick to tick (no allocation per tick).
    std::vector<int> due;
    due.swap(dueTicks_);
    due.clear();
    const Uint64 now = SDL_GetTicks64();
    for (auto& [id, timer] : timers_) {
        if (timer.nextDue <= now) {
            timer.nextDue = now + timer.periodMs;
            due.push_back(id);
        }
    }
    for (int id : due) {
        // A handler may have stopped the timer meanwhile.
        if (timers_.count(id) != 0 && handler_) {
            handler_(kWmTimer, id);
        }
    }
    dueTicks_.swap(due);
}

void MainWindow::deliver(const SDL_Event& event) {
    if (!handler_) {
        return;
    }
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A key's up and its auto-repeat carry the code of its first
            // down, whatever NumLock did meanwhile: the panel holds a key
            // until the up with its code comes.
            const SDL_Keysym& keysym = event.key.keysym;
            int* heldCode = keysym.scancode >= 0 && keysym.scancode < SDL_NUM_SCANCODES
                                ? &codesHeld_[keysym.scancode]
                                : nullptr;
            const bool firstDown = event.type == SDL_KEYDOWN && event.key.repeat == 0;
            int key = heldCode != nullptr && !firstDown ? *heldCode : 0;
            if (key == 0) {
                key = virtualKeyFor(keysym.scancode, keysym.sym, (keysym.mod & KMOD_NUM) != 0);
            }
            if (heldCode != nullptr) {
                *heldCode = event.type == SDL_KEYDOWN ? key : 0;
            }
            if (key != 0) {
                handler_(event.type == SDL_KEYDOWN ? kWmKeyDown : kWmKeyUp, key);
            }
            return;
        }
        case SDL_QUIT:
            handler_(kWmClose, 0);
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                handler_(kWmClose, 0);
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                dirty_ = true;
                present();
            }
            return;
        default:
            break;
    }
}

Uint32 MainWindow::millisecondsToWait() {
    Uint32 limit = kSignalCheckMs;
    if (housekeeping_) {
        const int wanted = housekeeping_();
        if (wanted >= 0) {
            limit = std::min(limit, static_cast<Uint32>(wanted));
        }
    }
    return millisecondsToNextTick(limit);
}

// Waits on the X connection with poll: a tick that is due wakes the loop
// once, and SDL reads the connection only when the server has sent
// something. (SDL's own wait looks for X events on every wake-up, a dozen
// failed reads a tick.)
void MainWindow::waitOnX11Connection(std::vector<SDL_Event>& batch) {
#ifdef VORLIN_HAVE_XLIB
    auto* display = static_cast<Display*>(xDisplay_);
    for (;;) {
        if (closeSignalled != 0) {
            return;
        }
        // Events SDL holds already, or that Xlib read while the program
        // drew, are not announced on the connection again.
        if (XEventsQueued(display, QueuedAlready) > 0) {
            SDL_PumpEvents();
        }
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
            return;
        }
        // Requests the program made since are sent before waiting; XFlush
        // also looks for events on the connection, so only when there are any.
        if (XNextRequest(display) != xRequestsFlushed_) {
            XFlush(display);
            xRequestsFlushed_ = XNextRequest(display);
        }
        const Uint32 wait = millisecondsToWait();
        if (wait == 0) {
            return;
        }
        pollfd connection{xConnection_, POLLIN, 0};
        const int ready = ::poll(&connection, 1, static_cast<int>(wait));
        if (ready > 0) {
            if ((connection.revents & (POLLHUP | POLLERR)) != 0) {
                // The display is gone: SDL's wait reports it from here on.
                xConnection_ = -1;
                waitThroughSdl(batch);
                return;
            }
            SDL_PumpEvents();
        } else if (ready < 0 && errno != EINTR) {
            xConnection_ = -1;
            waitThroughSdl(batch);
            return;
        }
    }
#else
    waitThroughSdl(batch);
#endif
}

void MainWindow::waitThroughSdl(std::vector<SDL_Event>& batch) {
    for (;;) {
        if (closeSignalled != 0) {
            return;
        }
        const Uint32 wait = millisecondsToWait();
        if (wait == 0) {
            return;
        }
        SDL_Event first{};
        if (SDL_WaitEventTimeout(&first, static_cast<int>(wait)) == 1) {
            batch.push_back(first);
            return;
        }
    }
}

void MainWindow::waitForEvents() {
    if (window_ == nullptr) {
        // Nothing can arrive without a window: end the program's loop.
        if (handler_) {
            handler_(kWmClose, 0);
        }
        return;
    }
    present();
    std::vector<SDL_Event> batch;
    if (xConnection_ >= 0) {
        waitOnX11Connection(batch);
    } else {
        waitThroughSdl(batch);
    }
    if (closeSignalled != 0) {
        closeSignalled = 0;
        handler_(kWmClose, 0);
        return;
    }
    // Everything queued now; what arrives while these are handled waits for
    // the next call.
    SDL_Event more[64];
    int count = 0;
    while ((count = SDL_PeepEvents(more, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
        batch.insert(batch.end(), more, more + count);
    }
    for (const SDL_Event& event : batch) {
        deliver(event);
    }
    deliverDueTicks();
}

}  // namespace vorlin::posix
