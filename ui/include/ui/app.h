// The process's one QApplication, module application objects, screen
// metrics and the wait cursor.
//
// The QApplication is made by the first GUI call (InitGui, Dialog::DoModal,
// MessageBox, the common dialogs), never by a static initialiser, and lives
// until the process ends; the thread of that first call is the GUI thread.
// libqzui.so is linked with -z nodelete: a module that uses it and is
// unloaded again never takes Qt with it.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/types.h"

namespace qz::res {
class Module;
}

namespace ui {

class Wnd;

inline constexpr int kGuiOk = 0;
inline constexpr int kGuiNoDisplay = -2;    // none of QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY is set
inline constexpr int kGuiOtherThread = -3;  // the application belongs to another thread

// Makes the QApplication when there is none (or adopts one the program made)
// and checks the caller is on its thread. Returns kGuiOk or an error code;
// never aborts. A QApplication the program made itself is used as it is.
int InitGui();

// The result of the last InitGui on this process (kGuiOk before any call).
int LastGuiError();

// For a program's main: makes the application (as InitGui does) and, when it
// made it, destroys it when the session ends, so the program ends with Qt's
// font and platform resources freed (leak checkers stay quiet); the session
// ends once the worker threads Qt started for its painting have ended too.
// Without a session the application lives until the process ends.
//
//   int main() { ui::GuiSession gui; if (gui.status() != ui::kGuiOk) { ... } ... }
class GuiSession {
public:
    GuiSession();
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;
    int status() const noexcept { return status_; }

private:
    int status_ = kGuiOk;
    bool owns_ = false;
};

// A module's application object: the language its texts are loaded in (kept
// in the module's resource descriptor) and its main window. Making one does
// not touch Qt, so modules may define it as a static object.
class WinApp {
public:
    explicit WinApp(qz::res::Module& module) noexcept : module_(module) {}
    virtual ~WinApp() = default;
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;

    std::uint16_t GetLanguage() const noexcept;
    void SetLanguage(std::uint16_t language) noexcept;
    qz::res::Module& module() const noexcept { return module_; }

    Wnd* GetMainWnd() const noexcept { return mainWnd_; }
    void SetMainWnd(Wnd* wnd) noexcept { mainWnd_ = wnd; }

    // Idle processing, run once by each PumpMessages pass; `count` counts
    // the passes since the last message. Default: nothing more to do (false).
    virtual bool OnIdle(long count);

private:
    qz::res::Module& module_;
    Wnd* mainWnd_ = nullptr;
};

// ---- Message pump ---------------------------------------------------------------
// Posts the quit message (WM_QUIT) with an exit code. It stays pending until
// TakeQuitMessage takes it.
void PostQuitMessage(int exitCode);
bool IsQuitPending(int* exitCode = nullptr);
// Takes the pending quit: false when there is none.
bool TakeQuitMessage(int* exitCode = nullptr);
// One pass of the thread's pump for code that waits outside a modal loop:
// runs the pending events, posted messages and due timers, then app's idle
// processing once. A quit pending before or posted during the pass stops it
// (no idle) and stays pending; the result is then false.
bool PumpMessages(WinApp* app = nullptr);
// Runs `work` on a thread of its own while the GUI thread, the caller, goes
// on repainting and running its timers and posted messages (every 20 ms at
// the latest); it takes no input meanwhile: clicks and keys wait until the
// work is done. What `work` throws is thrown here. On any other thread, or
// without an application, `work` runs on the calling thread.
void RunWhileRepainting(const std::function<void()>& work);

// ---- Metrics ------------------------------------------------------------------
// LOGPIXELSX / LOGPIXELSY: the screen's logical DPI rounded (96 offscreen)
// unless a test set its own value. Other indexes give 0.
int GetDeviceCaps(int index);
// Overrides LOGPIXELSX and LOGPIXELSY for tests; 0 goes back to the screen.
void SetLogPixelsForTesting(int dpi);
// The screen scale s = LOGPIXELSX / 96.
double ScreenScale();

// SM_CXVSCROLL / SM_CYHSCROLL: the style's scroll-bar extent; SM_CXSCREEN /
// SM_CYSCREEN: the primary screen; SM_CXICON 32, SM_CXSMICON 16.
int GetSystemMetrics(int index);
// The primary screen's available geometry in screen coordinates, unless a
// test set its own desktop.
Rect GetDesktopRect();
// Overrides GetDesktopRect for tests (GUI thread); null goes back to the screen.
void SetDesktopRectForTesting(const Rect* desktop);

// Dialog units to pixels with fixed base units, each edge on its own:
// x_px = trunc(x * 6 * s / 4), y_px = trunc(y * 13 * s / 8), s = ScreenScale().
Rect DialogUnitsToPixels(const Rect& dialogUnits);
Rect DialogUnitsToPixels(const Rect& dialogUnits, double scale);

// A system colour (COLOR_*) from the application's palette; Windows'
// defaults before there is an application.
COLORREF GetSysColor(int index);

// ---- Wait cursor ------------------------------------------------------------
// Shows the wait cursor while it lives; nests.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
// How many WaitCursor objects live now (tests check the cursor shows).
int WaitCursorDepth();

}  // namespace ui
