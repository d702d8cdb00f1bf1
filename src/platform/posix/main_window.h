#pragma once
// The one window: an SDL window repainted from an off-screen surface that
// keeps what was drawn, text drawn with SDL_ttf in fonts found by
// fontconfig, timers, and key events as Windows virtual-key codes.
#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/platform.h"

namespace vorlin::posix {

// Windows virtual-key code of a key, 0 for keys the program has no code for.
// Keypad keys stay distinct from the main keys and follow NumLock as on
// Windows (digits when on, the arrows, Home, End, Page Up and Down, Insert
// and Delete printed on them when off); letters follow the layout.
int virtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode, bool numLock);

// Font file and face index fontconfig picks for a face and a Windows weight;
// the face is tried first, then Arial, Liberation Sans and any sans-serif.
struct FontFile {
    std::string path;
    int index = 0;
};
FontFile findFont(const std::string& face, int weight);

// Pixel height of a point size on a 96 dpi screen, rounded as Windows does.
int pixelsForPoints(int points);

class MainWindow {
public:
    MainWindow() = default;
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    bool open(int x, int y, int width, int height, const std::string& title, MessageHandler handler);
    void moveTo(int x, int y);
    void print(std::string_view text);
    void setFont(const std::string& face, int points, int weight);
    void startTimer(int milliseconds, int id);
    void stopTimer(int id);
    void waitForEvents();
    void close();
    // Shows what was drawn since the last repaint.
    void present();
    // Work the event loop does between events (closing the idle audio
    // device): the task returns the milliseconds after which it wants to
    // run again, or -1 when it has nothing to wait for.
    void setHousekeeping(std::function<int()> task) { housekeeping_ = std::move(task); }

    // For tests: the off-screen surface and the text position.
    SDL_Surface* canvas() const { return canvas_; }
    int textX() const { return textX_; }
    int textY() const { return textY_; }
    bool needsRepaint() const { return dirty_; }

private:
    // Timers are kept by the event loop itself: a tick is due when its time
    // has come and no other event is waiting, as Windows makes WM_TIMER. No
    // other thread touches the window, so nothing can reach a window that is
    // being destroyed.
    struct Timer {
        Uint32 periodMs = 50;
        Uint64 nextDue = 0;
    };
    using FontKey = std::tuple<std::string, int, int>;

    SDL_Window* window_ = nullptr;
    SDL_Surface* canvas_ = nullptr;
    MessageHandler handler_;
    bool videoUp_ = false;
    bool ttfUp_ = false;
    bool dirty_ = false;
    int textX_ = 0;
    int textY_ = 0;
    FontKey fontKey_{"Liberation Sans", 10, 400};
    std::map<FontKey, TTF_Font*> fonts_;
    // What each print left on the canvas and where. The display draws the
    // same texts again on every radio reply; a text already standing in the
    // same place in the same font, with nothing drawn over it since, is not
    // drawn again, so an idle panel does not repaint its window ten times a
    // second.
    struct DrawnText {
        SDL_Rect rect;
        FontKey font;
        std::string text;
    };
    std::vector<DrawnText> drawn_;
    std::map<int, Timer> timers_;  // running timers by id
    std::function<int()> housekeeping_;
    std::vector<int> dueTicks_;  // reused by deliverDueTicks
    // Code delivered with each key's down, by scancode, while it is held.
    std::array<int, SDL_NUM_SCANCODES> codesHeld_{};
    // On X11 the loop waits on the X connection itself, so a timer tick
    // costs one wake-up and no looking for events that are not there.
    void* xDisplay_ = nullptr;
    int xConnection_ = -1;
    unsigned long xRequestsFlushed_ = 0;

    std::string lastDriver_;
    bool onRealDisplay();
    // Milliseconds until the next tick is due (at most limitMs).
    Uint32 millisecondsToNextTick(Uint32 limitMs) const;
    // Runs the housekeeping; the milliseconds to wait at most before the
    // next event or tick.
    Uint32 millisecondsToWait();
    void waitOnX11Connection(std::vector<SDL_Event>& batch);
    void waitThroughSdl(std::vector<SDL_Event>& batch);
    void deliverDueTicks();
    TTF_Font* currentFont();
    void deliver(const SDL_Event& event);
};

}  // namespace vorlin::posix
