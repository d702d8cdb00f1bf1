// The one window: text drawn into an off-screen bitmap the size of the
// screen, which repaints the window, so printed text stays until drawn over.
#include <cstdio>
#include <utility>

#include "platform/win32/win32_platform.h"

namespace vorlin::win32 {

namespace {

constexpr const char* kWindowClass = "VorlinPanelWindow";
// Posted when the window lost the keyboard: it wakes the wait for events,
// which then releases the keys held down once the keys pressed before the
// loss have been handled.
constexpr UINT kReleaseKeys = WM_APP + 1;

}  // namespace

LRESULT CALLBACK Win32Platform::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return self->handleMessage(window, message, wParam, lParam);
}

LRESULT Win32Platform::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (speaking_ &&
        (message == WM_CLOSE || message == WM_KEYDOWN || message == WM_KEYUP || message == WM_TIMER)) {
        // Sent, not posted, while a prompt plays (the wait for it looks at the
        // queue): the program handles it after the prompt, in turn.
        PostMessageA(window, message, wParam, lParam);
        return 0;
    }
    if (message == WM_KEYDOWN || message == WM_KEYUP) {
        if (releaseDue_ && static_cast<LONG>(static_cast<DWORD>(GetMessageTime()) - focusLostAt_) > 0) {
            // A key of after the loss of the keyboard: the keys held before
            // it go up first.
            releaseKeys();
        }
        if (message == WM_KEYDOWN) {
            keysDown_.insert(wParam);
        } else {
            keysDown_.erase(wParam);
        }
    }
    switch (message) {
        case WM_KILLFOCUS:
            // Another window took the keyboard: the releases of the keys held
            // down go to that window, so they are released here, or the panel
            // would take every later key for auto-repeat. Not at once: keys
            // pressed before the loss may still wait in the queue (during a
            // prompt, or behind a slow key), and go down when handled; the
            // release comes after them, in turn.
            releaseDue_ = true;
            focusLostAt_ = GetTickCount();
            PostMessageA(window, kReleaseKeys, 0, 0);
            return DefWindowProcA(window, message, wParam, lParam);
        case kReleaseKeys:
            releaseKeysWhenDue();
            return 0;
        case WM_ENDSESSION:
            // Handled at once, also during a prompt: the system ends the
            // process as soon as this returns.
            if (wParam != 0 && handler_) {
                handler_(kWmEndSession, 0);
            }
            return 0;
        case WM_CLOSE:
            // The handler decides; the window stays until closeWindow.
            if (handler_) {
                handler_(kWmClose, 0);
            }
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_TIMER:
            if (handler_) {
                const int ours = message == WM_KEYDOWN ? kWmKeyDown
                                 : message == WM_KEYUP ? kWmKeyUp
                                                       : kWmTimer;
                handler_(ours, static_cast<int>(wParam));
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC screen = BeginPaint(window, &paint);
            if (canvas_ != nullptr) {
                const RECT& r = paint.rcPaint;
                BitBlt(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, canvas_, r.left, r.top,
                       SRCCOPY);
            }
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            // The bitmap covers the whole client area.
            return 1;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool Win32Platform::openWindow(int x, int y, int width, int height, const std::string& title,
                               MessageHandler handler) {
    if (window_ != nullptr) {
        std::fprintf(stderr, "the window is already open\n");
        return false;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Win32Platform::windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        std::fprintf(stderr, "cannot register the window class (error %lu)\n", GetLastError());
        return false;
    }

    // The off-screen bitmap, filled with the window colour.
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        std::fprintf(stderr, "no display to draw on\n");
        return false;
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    canvas_ = CreateCompatibleDC(screen);
    canvasBitmap_ = CreateCompatibleBitmap(screen, screenWidth, screenHeight);
    ReleaseDC(nullptr, screen);
    if (canvas_ == nullptr || canvasBitmap_ == nullptr) {
        std::fprintf(stderr, "cannot make the window's bitmap (%dx%d)\n", screenWidth, screenHeight);
        closeWindow();
        return false;
    }
    canvasOldBitmap_ = SelectObject(canvas_, canvasBitmap_);
    const RECT all{0, 0, screenWidth, screenHeight};
    FillRect(canvas_, &all, GetSysColorBrush(COLOR_WINDOW));
    SetTextColor(canvas_, RGB(0, 0, 0));
    SetBkColor(canvas_, RGB(255, 255, 255));
    SetBkMode(canvas_, OPAQUE);
    applyFont();

    handler_ = std::move(handler);
    window_ = CreateWindowExA(0, kWindowClass, title.c_str(), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, x, y,
                              width, height, nullptr, nullptr, instance, this);
    if (window_ == nullptr) {
        std::fprintf(stderr, "cannot create the window (error %lu)\n", GetLastError());
        closeWindow();
        return false;
    }
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    return true;
}

void Win32Platform::moveTo(int x, int y) {
    textX_ = x;
    textY_ = y;
}

void Win32Platform::print(std::string_view text) {
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") {
        text.remove_suffix(2);
    }
    if (canvas_ == nullptr || text.empty()) {
        return;
    }
    const int length = static_cast<int>(text.size());
    SIZE extent{};
    GetTextExtentPoint32A(canvas_, text.data(), length, &extent);
    TextOutA(canvas_, textX_, textY_, text.data(), length);
    if (window_ != nullptr) {
        // Shown at once, also while the program goes on to speak.
        const RECT changed{textX_, textY_, textX_ + extent.cx, textY_ + extent.cy};
        InvalidateRect(window_, &changed, FALSE);
        UpdateWindow(window_);
    }
    textX_ += extent.cx;
}

void Win32Platform::setFont(const std::string& face, int points, int weight) {
    fontFace_ = face;
    fontPoints_ = points;
    fontWeight_ = weight;
    fontAsked_ = true;
    applyFont();
}

void Win32Platform::applyFont() {
    if (canvas_ == nullptr || !fontAsked_) {
        return;
    }
    // Points to pixels at the screen's vertical resolution; a negative
    // height asks for the character height, not the cell height.
    const int height = -MulDiv(fontPoints_, GetDeviceCaps(canvas_, LOGPIXELSY), 72);
    HFONT font =
        CreateFontA(height, 0, 0, 0, fontWeight_, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, fontFace_.c_str());
    if (font == nullptr) {
        return;
    }
    HGDIOBJ previous = SelectObject(canvas_, font);
    if (font_ == nullptr) {
        canvasOldFont_ = previous;
    } else {
        DeleteObject(font_);
    }
    font_ = font;
}

void Win32Platform::startTimer(int milliseconds, int id) {
    if (window_ != nullptr) {
        SetTimer(window_, static_cast<UINT_PTR>(id), static_cast<UINT>(milliseconds), nullptr);
    }
}

void Win32Platform::stopTimer(int id) {
    if (window_ != nullptr) {
        KillTimer(window_, static_cast<UINT_PTR>(id));
    }
}

void Win32Platform::waitForEvents() {
    if (queueEnded_) {
        // Nothing will come again; a handler that did not end the program on
        // the first close request is asked again, without spinning.
        Sleep(50);
        if (handler_) {
            handler_(kWmClose, 0);
        }
        return;
    }
    MSG message;
    // Waits for the first message, then hands on everything already queued.
    // WM_QUIT (0) or a queue that cannot be read (-1) ends the program as a
    // close request does, instead of returning at once to wait again.
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    while (got > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
        releaseKeysWhenDue();
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            return;
        }
        got = message.message == WM_QUIT ? 0 : 1;
    }
    queueEnded_ = true;
    if (handler_) {
        handler_(kWmClose, 0);
    }
}

void Win32Platform::releaseKeysWhenDue() {
    if (!releaseDue_ || window_ == nullptr) {
        return;
    }
    MSG key;
    if (PeekMessageA(&key, window_, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE) &&
        static_cast<LONG>(key.time - focusLostAt_) <= 0) {
        // A key pressed before the loss is still queued.
        return;
    }
    releaseKeys();
}

void Win32Platform::releaseKeys() {
    releaseDue_ = false;
    const std::set<WPARAM> held = std::exchange(keysDown_, {});
    for (WPARAM key : held) {
        if (handler_) {
            handler_(kWmKeyUp, static_cast<int>(key));
        }
    }
}

void Win32Platform::closeWindow() {
    if (window_ != nullptr) {
        HWND window = std::exchange(window_, nullptr);
        DestroyWindow(window);
    }
    // handler_ stays: closeWindow may be called from inside the handler.
    if (canvas_ != nullptr) {
        if (font_ != nullptr) {
            SelectObject(canvas_, canvasOldFont_);
        }
        if (canvasOldBitmap_ != nullptr) {
            SelectObject(canvas_, canvasOldBitmap_);
        }
        DeleteDC(canvas_);
        canvas_ = nullptr;
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
        font_ = nullptr;
    }
    if (canvasBitmap_ != nullptr) {
        DeleteObject(canvasBitmap_);
        canvasBitmap_ = nullptr;
    }
    canvasOldBitmap_ = nullptr;
    canvasOldFont_ = nullptr;
}

}  // namespace vorlin::win32
