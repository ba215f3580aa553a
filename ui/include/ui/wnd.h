// Wnd: a handle on a window or control, with the window operations dialogs
// use. A Wnd does not own its widget: a dialog owns its controls, which live
// from DoModal's start to its end. Copies refer to the same widget; a null
// handle (no widget) makes every operation a no-op returning a neutral value.
#pragma once

#include <string>

#include "ui/font.h"
#include "ui/image.h"
#include "ui/types.h"

class QWidget;

namespace ui {

class Wnd {
public:
    Wnd() = default;
    explicit Wnd(QWidget* widget) noexcept : widget_(widget) {}
    virtual ~Wnd() = default;
    Wnd(const Wnd&) = default;
    Wnd& operator=(const Wnd&) = default;

    QWidget* widget() const noexcept { return widget_; }
    bool IsNull() const noexcept { return widget_ == nullptr; }
    explicit operator bool() const noexcept { return widget_ != nullptr; }
    friend bool operator==(const Wnd& a, const Wnd& b) noexcept { return a.widget_ == b.widget_; }

    // Binds the handle to another widget (DDX_Control does this).
    void Attach(QWidget* widget) noexcept { widget_ = widget; }
    void Detach() noexcept { widget_ = nullptr; }

    // ---- Identity ---------------------------------------------------------
    int GetDlgCtrlID() const;        // the control id from its template; 0 for windows
    Wnd GetDlgItem(int id) const;    // a child control by id; null when there is none
    Wnd GetParent() const;           // the parent window (a control's dialog)

    // ---- Text (UTF-16) ----------------------------------------------------
    // Windows' caption, a control's text (button, static, edit, group box),
    // a combo's edit text. Setting an identical text does nothing.
    void SetWindowText(std::u16string_view text);
    std::u16string GetWindowText() const;

    // ---- Font (see ui/font.h) --------------------------------------------------
    // The control keeps a copy of the description and redraws with it.
    void SetFont(const Font& font, bool redraw = true);
    // The description last set, else the template's font of its dialog, else
    // a description of the font it shows; a null handle gives Font{}.
    Font GetFont() const;

    // ---- State -------------------------------------------------------------
    bool ShowWindow(int cmd);  // SW_*; returns whether it was visible before
    bool IsWindowVisible() const;
    bool EnableWindow(bool enable);  // returns whether it was disabled before
    bool IsWindowEnabled() const;
    void SetFocus();
    bool IsIconic() const;

    // ---- Geometry ------------------------------------------------------------
    // Controls: in their dialog's client coordinates. Top-level windows: the
    // frame's screen rectangle (MoveWindow, GetWindowRect), shown yet or not,
    // and the client size.
    void MoveWindow(int x, int y, int width, int height, bool repaint = true);
    void MoveWindow(const Rect& rect, bool repaint = true);
    // Moves, sizes, raises, shows or hides according to SWP_* flags.
    void SetWindowPos(ZOrder insertAfter, int x, int y, int cx, int cy, UINT flags);
    void BringWindowToTop();
    Rect GetWindowRect() const;   // screen coordinates
    Rect GetClientRect() const;   // (0, 0, width, height) of the client area
    void ScreenToClient(Rect& rect) const;
    void ScreenToClient(Point& point) const;
    void ClientToScreen(Rect& rect) const;
    void ClientToScreen(Point& point) const;

    // ---- Painting ------------------------------------------------------------
    // Schedules a repaint; erase is accepted for the Windows call shape (Qt
    // always repaints the background of what it repaints).
    void Invalidate(bool erase = true);
    void InvalidateRect(const Rect* rect, bool erase = true);  // null: whole client area
    void UpdateWindow();  // paints pending updates now
    // Locks updates of this window and its children until UnlockWindowUpdate.
    void LockWindowUpdate();
    void UnlockWindowUpdate();
    bool IsUpdateLocked() const;

    // ---- Top-level windows -----------------------------------------------------
    std::uint32_t GetStyle() const;  // WS_* of the window
    // Changes WS_MINIMIZEBOX / WS_MAXIMIZEBOX / WS_THICKFRAME / WS_SYSMENU;
    // other bits are ignored.
    void ModifyStyle(std::uint32_t remove, std::uint32_t add);
    void SetIcon(const Icon& icon, bool big);
    Icon GetIcon(bool big) const;
    void DragAcceptFiles(bool accept = true);
    bool SetForegroundWindow();

    // ---- Mouse ---------------------------------------------------------------
    // Routes all mouse input to this window until ReleaseCapture.
    void SetCapture();
    static void ReleaseCapture();
    static Wnd GetCapture();

protected:
    QWidget* widget_ = nullptr;
};

// The active top-level window, or a null handle.
Wnd GetForegroundWindow();

}  // namespace ui
