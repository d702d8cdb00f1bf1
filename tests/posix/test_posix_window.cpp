/*
 * Checks the window layer in three groups: key translation and font lookup as plain functions,
 * opening without a display, and a real window on a driver that needs no screen. The window tests
 * share a fixture that opens the window with a handler recording each message as a pair of code
 * and parameter. Input tests push SDL events into the queue and nothing is recorded until
 * waitForEvents runs, so each compares the recorded list after that call. Drawing tests print and
 * then read pixels back from the canvas. The video settings are environment variables of the whole
 * process, so each test that opens a window sets or clears them first.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/main_window.h"

namespace vorlin::posix {
namespace {

using Message = std::pair<int, int>;

// Keys off the keypad give the same code whatever NumLock is.
TEST(VirtualKeys, KeysBecomeWindowsVirtualKeyCodes) {
    // The keycode decides where it names a Latin letter: the Q position with keycode a gives 65.
    // With 0x441 it names none, so the position decides and gives 81, the code of Q.
    struct Row {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        int vk;
    } rows[] = {
        {"letter by keycode", SDL_SCANCODE_A, SDLK_a, 65},
        {"Z", SDL_SCANCODE_Z, SDLK_z, 90},
        {"letter on another layout follows the keycode", SDL_SCANCODE_Q, SDLK_a, 65},
        {"letter key without a Latin keycode keeps its position", SDL_SCANCODE_Q, 0x441, 81},
        {"digit 0", SDL_SCANCODE_0, SDLK_0, 48},
        {"digit 9", SDL_SCANCODE_9, SDLK_9, 57},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 13},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, 112},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, 123},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 37},
        {"Up", SDL_SCANCODE_UP, SDLK_UP, 38},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 39},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 40},
        {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 33},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 34},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, 32},
        {"left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 16},
        {"right Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 16},
        {"minus", SDL_SCANCODE_MINUS, SDLK_MINUS, 189},
        {"equals and plus", SDL_SCANCODE_EQUALS, SDLK_EQUALS, 187},
        {"period", SDL_SCANCODE_PERIOD, SDLK_PERIOD, 190},
        {"slash", SDL_SCANCODE_SLASH, SDLK_SLASH, 191},
        {"left bracket", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 219},
        {"right bracket", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, 221},
        {"a key without a code", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The third argument is the NumLock state. Both calls expect the same code, since no row
        // here is a keypad key.
        EXPECT_EQ(virtualKeyFor(r.scancode, r.keycode, true), r.vk);
        EXPECT_EQ(virtualKeyFor(r.scancode, r.keycode, false), r.vk);
    }
}

TEST(Fonts, PointsAreSizedAt96DotsPerInchAndArielIsFound) {
    // A point is 1/72 inch, so pixels are points times 96 / 72: 10 points are 13.33 and give 13,
    // 36 give exactly 48. A negative size counts by its magnitude, so -12 gives the 16 of 12.
    EXPECT_EQ(pixelsForPoints(10), 13);
    EXPECT_EQ(pixelsForPoints(12), 16);
    EXPECT_EQ(pixelsForPoints(36), 48);
    EXPECT_EQ(pixelsForPoints(-12), 16);
    const FontFile regular = findFont("Ariel", 400);
    const FontFile bold = findFont("Ariel", 700);
    ASSERT_FALSE(regular.path.empty());
    ASSERT_FALSE(bold.path.empty());
    EXPECT_NE(regular.path, bold.path) << "weight 700 picks the bold face";
}

// A window test that ran earlier in the same process leaves SDL_VIDEODRIVER at "offscreen". If it
// stayed set, the open could succeed without any display, so all three variables are removed
// first.
TEST(NoDisplay, OpenWindowFailsWithAClearMessage) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    MainWindow window;
    ::testing::internal::CaptureStderr();
    const bool opened = window.open(250, 100, 950, 500, "Vorlin", [](int, int) { return 0; });
    // Fetching the text also ends the capture, so it comes before the checks and their failure
    // messages reach the real stderr.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    // A search rather than a comparison, so other lines on stderr do not matter. The newline
    // belongs to the text searched for: the message has to end there.
    EXPECT_NE(said.find("vorlin: cannot open the main window: no display (DISPLAY is not set)\n"),
              std::string::npos)
        << said;
}

TEST(NoDisplay, AnUnreachableDisplayIsNoDisplayNotAnInvisibleWindow) {
    ::setenv("DISPLAY", ":97", 1);  // no X server answers there
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    MainWindow window;
    ::testing::internal::CaptureStderr();
    const bool opened = window.open(250, 100, 950, 500, "Vorlin", [](int, int) { return 0; });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    // Only the start of the message and the display's name are fixed; the wording between them is
    // left open.
    EXPECT_NE(said.find("vorlin: cannot open the main window: no display ("), std::string::npos) << said;
    EXPECT_NE(said.find("DISPLAY=:97"), std::string::npos) << said;
}

// A window on SDL's off-screen driver: real drawing and events, no display.
struct WindowTest : ::testing::Test {
    // gtest builds a new fixture for each test, so every test starts with its own window and an
    // empty message list.
    MainWindow window;
    std::vector<Message> messages;

    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The driver has to be chosen before this call. If the open fails, the fatal assertion in
        // SetUp keeps the test body from running on a window that is not there.
        ASSERT_TRUE(window.open(250, 100, 950, 500, "Vorlin", [this](int message, int parameter) {
            messages.emplace_back(message, parameter);
            return 0;
        }));
    }

    Uint32 pixel(int x, int y) const {
        SDL_Surface* s = window.canvas();
        // The pitch is the row length in bytes and may include padding, so a quarter of it, not
        // the window width, is the step between rows of 32-bit pixels. With a pitch of 3800, pixel
        // (5, 5) is at index 5 * 950 + 5 = 4755. The mask drops the top byte, leaving only the
        // colour. Nothing checks the range: x and y have to lie on the canvas.
        return static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
    }
    // Dark pixels in a rectangle of the off-screen surface.
    int inkIn(int x, int y, int w, int h) const {
        int count = 0;
        for (int row = y; row < y + h; ++row) {
            for (int column = x; column < x + w; ++column) {
                // Only pure black counts; the grey pixels of smoothed letter edges do not. The far
                // edges are exclusive, so a height of 40 from row 0 ends at row 39.
                if (pixel(column, row) == 0x000000) {
                    ++count;
                }
            }
        }
        return count;
    }
    // Queues one key event without delivering it. SDL copies the event, so the local one may go
    // out of scope. NumLock travels in the modifiers of each event, which lets a test change it
    // between two events without touching the real keyboard state.
    static void push(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode, bool repeat = false,
                     Uint16 modifiers = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = keycode;
        e.key.keysym.mod = modifiers;
        e.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&e);
    }
};

TEST_F(WindowTest, PrintDrawsBlackOnWhiteAndMovesTheTextPositionRight) {
    EXPECT_EQ(pixel(5, 5), 0xFFFFFFu) << "a fresh window is white";
    window.setFont("Ariel", 36, 700);
    window.moveTo(20, 40);
    window.print("14.074");
    const int width = window.textX() - 20;
    EXPECT_GT(width, 60);
    EXPECT_EQ(window.textY(), 40);
    // The height 48 is the pixel size of 36 points.
    EXPECT_GT(inkIn(20, 40, width, 48), 100);
    EXPECT_EQ(inkIn(0, 0, 950, 40), 0) << "nothing above the text position";

    // A CR LF at the end is dropped: same width, no new line.
    window.moveTo(20, 200);
    window.print("14.074\r\n");
    EXPECT_EQ(window.textX() - 20, width);
    EXPECT_EQ(window.textY(), 200);

    // Items printed one after another continue on the line.
    window.moveTo(20, 300);
    window.print("14");
    window.print(".074");
    // The tolerance allows for rounding and spacing where the text is split into two pieces.
    EXPECT_NEAR(window.textX() - 20, width, 3);

    // Blanks erase what was there: the background is opaque white.
    window.moveTo(20, 40);
    window.print("                    ");
    EXPECT_EQ(inkIn(20, 40, width, 48), 0);
}

// The display draws the same texts on every radio reply: drawing a text that
// already stands in the same place leaves the window as it is (nothing to
// repaint), and a text drawn over by another is drawn again.
TEST_F(WindowTest, RedrawingTheSameTextChangesNothingButOverdrawnTextComesBack) {
    window.setFont("Ariel", 36, 700);
    window.moveTo(20, 40);
    window.print("14.074");
    const int width = window.textX() - 20;
    const int ink = inkIn(20, 40, width, 48);
    // Presenting settles the repaint the first print asked for; without it the needsRepaint check
    // below could not tell whether the second print drew anything.
    window.present();

    window.moveTo(20, 40);
    window.print("14.074");
    EXPECT_EQ(window.textX() - 20, width) << "the position moves as for a drawn text";
    EXPECT_FALSE(window.needsRepaint());

    // Blanks from another position cover half of it; the same text then
    // has to be drawn again.
    window.moveTo(20 + width / 2, 40);
    window.print("          ");
    EXPECT_LT(inkIn(20, 40, width, 48), ink);
    window.moveTo(20, 40);
    window.print("14.074");
    // The count has to match exactly: the covered half is back and the half that was still there
    // has not grown darker.
    EXPECT_EQ(inkIn(20, 40, width, 48), ink);
    EXPECT_TRUE(window.needsRepaint());
}

TEST_F(WindowTest, BiggerPointSizesDrawTallerText) {
    window.setFont("Ariel", 12, 400);
    window.moveTo(0, 0);
    window.print("M");
    // The text starts at x = 0, so the position afterwards is the letter's width. From 12 to 48
    // points the size grows fourfold; asking for more than three times leaves room for rounding.
    const int small = window.textX();
    window.setFont("Ariel", 48, 400);
    window.moveTo(0, 100);
    window.print("M");
    EXPECT_GT(window.textX(), 3 * small);
}

TEST_F(WindowTest, EventsArriveInOrderAsWindowMessages) {
    push(SDL_KEYDOWN, SDL_SCANCODE_KP_1, SDLK_KP_1, false, KMOD_NUM);
    push(SDL_KEYDOWN, SDL_SCANCODE_KP_1, SDLK_KP_1, true, KMOD_NUM);  // auto-repeat is delivered
    push(SDL_KEYUP, SDL_SCANCODE_KP_1, SDLK_KP_1, false, KMOD_NUM);
    push(SDL_KEYDOWN, SDL_SCANCODE_APPLICATION, SDLK_APPLICATION);  // no code: not delivered
    push(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    // One call delivers everything queued. Six events were pushed and five messages are expected,
    // because the key without a code is dropped.
    window.waitForEvents();
    const std::vector<Message> expected = {
        {kWmKeyDown, 97}, {kWmKeyDown, 97}, {kWmKeyUp, 97}, {kWmKeyDown, 81}, {kWmClose, 0},
    };
    EXPECT_EQ(messages, expected);
}

// The keypad as Windows delivers it: digits and point with NumLock on, the
// navigation keys printed on them with it off; plus, minus, multiply, divide
// and Enter alike either way.
TEST_F(WindowTest, KeypadFollowsNumLock) {
    struct Row {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        bool numLock;
        int vk;
    } rows[] = {
        {"0, NumLock on", SDL_SCANCODE_KP_0, SDLK_KP_0, true, 96},
        {"1, NumLock on", SDL_SCANCODE_KP_1, SDLK_KP_1, true, 97},
        {"5, NumLock on", SDL_SCANCODE_KP_5, SDLK_KP_5, true, 101},
        {"8, NumLock on", SDL_SCANCODE_KP_8, SDLK_KP_8, true, 104},
        {"9, NumLock on", SDL_SCANCODE_KP_9, SDLK_KP_9, true, 105},
        {"point, NumLock on", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, true, 110},
        {"8, NumLock off: Up", SDL_SCANCODE_KP_8, SDLK_KP_8, false, 38},
        {"2, NumLock off: Down", SDL_SCANCODE_KP_2, SDLK_KP_2, false, 40},
        {"4, NumLock off: Left", SDL_SCANCODE_KP_4, SDLK_KP_4, false, 37},
        {"6, NumLock off: Right", SDL_SCANCODE_KP_6, SDLK_KP_6, false, 39},
        {"7, NumLock off: Home", SDL_SCANCODE_KP_7, SDLK_KP_7, false, 36},
        {"1, NumLock off: End", SDL_SCANCODE_KP_1, SDLK_KP_1, false, 35},
        {"9, NumLock off: Page Up", SDL_SCANCODE_KP_9, SDLK_KP_9, false, 33},
        {"3, NumLock off: Page Down", SDL_SCANCODE_KP_3, SDLK_KP_3, false, 34},
        {"0, NumLock off: Insert", SDL_SCANCODE_KP_0, SDLK_KP_0, false, 45},
        {"point, NumLock off: Delete", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, false, 46},
        {"5, NumLock off: Clear", SDL_SCANCODE_KP_5, SDLK_KP_5, false, 12},
        {"plus, NumLock on", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, true, 107},
        {"plus, NumLock off", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, false, 107},
        {"minus, NumLock on", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, true, 109},
        {"minus, NumLock off", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, false, 109},
        {"multiply, NumLock off", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, false, 106},
        {"divide, NumLock off", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, false, 111},
        {"Enter, NumLock on", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, true, 13},
        {"Enter, NumLock off", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, false, 13},
        {"main Up, NumLock on", SDL_SCANCODE_UP, SDLK_UP, true, 38},
        {"main 8, NumLock off", SDL_SCANCODE_8, SDLK_8, false, 56},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        messages.clear();
        const Uint16 modifiers = r.numLock ? KMOD_NUM : KMOD_NONE;
        push(SDL_KEYDOWN, r.scancode, r.keycode, false, modifiers);
        // A keypad key keeps its code until its up, so each row releases its key. Otherwise 8 held
        // from the row with NumLock on could still give 104 in the later row that expects 38.
        push(SDL_KEYUP, r.scancode, r.keycode, false, modifiers);
        window.waitForEvents();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(messages, (std::vector<Message>{{kWmKeyDown, r.vk}, {kWmKeyUp, r.vk}}));
    }
}

// The panel holds a key until the up with its down's code comes: NumLock
// turned on or off while a keypad key is held changes neither its
// auto-repeat nor its up; the next press follows NumLock again.
TEST_F(WindowTest, AKeypadKeyKeepsItsCodeUntilReleased) {
    push(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, false, KMOD_NONE);
    push(SDL_KEYDOWN, SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, false, KMOD_NUM);
    push(SDL_KEYUP, SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, false, KMOD_NUM);
    push(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, true, KMOD_NUM);
    push(SDL_KEYUP, SDL_SCANCODE_KP_8, SDLK_KP_8, false, KMOD_NUM);
    push(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, false, KMOD_NUM);
    push(SDL_KEYUP, SDL_SCANCODE_KP_8, SDLK_KP_8, false, KMOD_NONE);
    push(SDL_KEYDOWN, SDL_SCANCODE_KP_8, SDLK_KP_8, false, KMOD_NONE);
    window.waitForEvents();
    // The first press gives 38, and so do its repeat and its up although NumLock is on by then.
    // The second press gives 104 and keeps it for an up that comes with NumLock off; the third
    // gives 38 again. The NumLock key itself produces no message.
    const std::vector<Message> expected = {
        {kWmKeyDown, 38},  {kWmKeyDown, 38}, {kWmKeyUp, 38},
        {kWmKeyDown, 104}, {kWmKeyUp, 104},  {kWmKeyDown, 38},
    };
    EXPECT_EQ(messages, expected);
}

TEST_F(WindowTest, TimerTicksAreCoalescedAndStopWithTheirTimer) {
    window.startTimer(5, 1);
    SDL_Delay(100);  // some twenty periods pass while the program is busy
    window.waitForEvents();
    EXPECT_EQ(messages, (std::vector<Message>{{kWmTimer, 1}})) << "at most one tick waits";

    messages.clear();
    // No tick is queued at first, so this call has to wait for the next one.
    window.waitForEvents();
    EXPECT_EQ(messages, (std::vector<Message>{{kWmTimer, 1}})) << "the timer keeps running";

    messages.clear();
    SDL_Delay(20);
    window.stopTimer(1);  // a tick is waiting now; it goes with its timer
    // With the timer stopped and its tick discarded, this key gives the wait something to return
    // for, and it shows that no tick came before it.
    push(SDL_KEYDOWN, SDL_SCANCODE_S, SDLK_s);
    window.waitForEvents();
    EXPECT_EQ(messages, (std::vector<Message>{{kWmKeyDown, 83}}));
}

TEST_F(WindowTest, InterruptSignalIsACloseRequest) {
    // The handler runs before raise returns, and the default action would have ended the test
    // program. The message reaches the list only through waitForEvents, like any other event.
    std::raise(SIGINT);
    window.waitForEvents();
    EXPECT_EQ(messages, (std::vector<Message>{{kWmClose, 0}}));
    // Puts the default action back, so that an interrupt ends the test program again.
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace vorlin::posix
