// HWND-style window handles and the window calls that plain dialog
// procedures make.
//
// An HWND is a number the layer hands out for a widget, never its address:
// once the widget is gone the number stays unknown for good, so a call with a
// stale handle fails (ERROR_INVALID_WINDOW_HANDLE) and never touches freed
// memory. A widget keeps the same handle while it lives.
//
// Messages sent to a handle go to, in order: the window procedure registered
// for it (property sheets, plain-procedure dialogs), else the Dialog it
// belongs to as a window (its message map), else nothing (0).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "ui/types.h"
#include "ui/wnd.h"

// One handle type for the layer and the printer-driver kit's records.
struct HWND__;

namespace ui {

using HWND = ::HWND__*;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr std::uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr std::uint32_t ERROR_INVALID_INDEX = 1413;

// ---- Handles -------------------------------------------------------------------
// The handle of a window or control; null for a null Wnd. Only on the GUI thread.
HWND HwndOf(const Wnd& wnd);
// The window behind a handle; a null Wnd when the handle is null or stale.
Wnd FromHandle(HWND hwnd);
bool IsWindow(HWND hwnd);

// ---- Messages ----------------------------------------------------------------
// Dispatches now (GUI thread). 0 with ERROR_INVALID_WINDOW_HANDLE for a stale handle.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues for the GUI thread's event loop; callable from any thread. The
// message is dropped when the window is gone by the time it would run.
// false for a null handle or before there is an application.
bool PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The layer's own windows (sheets, plain-procedure dialogs) register what
// receives their messages. Kept until the widget goes.
using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
void SetWindowProc(HWND hwnd, WindowProc proc);

// ---- Window data -----------------------------------------------------------------
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int DWLP_MSGRESULT = 0;

inline constexpr std::uint32_t WS_EX_CONTEXTHELP = 0x00000400;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;

// GWLP_USERDATA (0 until set), GWL_EXSTYLE (WS_EX_* bits; a top-level
// window's WS_EX_CONTEXTHELP is its help button) and a dialog's
// DWLP_MSGRESULT. Set returns the previous value; 0 with
// ERROR_INVALID_INDEX for another index, 0 with ERROR_INVALID_WINDOW_HANDLE
// for a stale handle. A changed GWL_EXSTYLE shows on the frame only after
// SetWindowPos with SWP_FRAMECHANGED.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
// SWP_* as Wnd::SetWindowPos, plus SWP_FRAMECHANGED; insertAfter HWND_TOPMOST /
// HWND_NOTOPMOST (dialogbox.h) keep a top-level window on top or no longer.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// ---- Tree and geometry -------------------------------------------------------------
HWND GetParent(HWND hwnd);
// The top-level window the window lies in (GA_ROOT); itself for a top-level window.
HWND GetRootWindow(HWND hwnd);
// A control of the dialog by id (searched among all its descendants).
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
// true when `child` lies anywhere below `parent`.
bool IsChild(HWND parent, HWND child);
// (0, 0, width, height).
bool GetClientRect(HWND hwnd, Rect* rect);
// Screen coordinates.
bool GetWindowRect(HWND hwnd, Rect* rect);
bool ScreenToClient(HWND hwnd, Point* point);
bool ClientToScreen(HWND hwnd, Point* point);
// The control's rectangle in its parent's client coordinates.
bool GetChildRect(HWND child, Rect* rect);
bool ShowWindow(HWND hwnd, int cmd);
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
bool IsWindowVisible(HWND hwnd);
bool SetWindowTextW(HWND hwnd, std::u16string_view text);
// Any thread: from another than the GUI thread the repaint is queued.
bool InvalidateRect(HWND hwnd, const Rect* rect, bool erase);
bool DestroyWindow(HWND hwnd);

// ---- Buttons ----------------------------------------------------------------------------
// Checks radio `check` of first..last and clears the others; a `check`
// outside the range (0) leaves none checked, also in an exclusive group.
bool CheckRadioButton(HWND dialog, int first, int last, int check);
bool CheckDlgButton(HWND dialog, int id, bool checked);
bool IsDlgButtonChecked(HWND dialog, int id);

// ---- Controls made at run time ---------------------------------------------------
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t SS_LEFT = 0x00000000;
inline constexpr std::uint32_t SS_BITMAP = 0x0000000E;
inline constexpr std::uint32_t SS_TYPEMASK = 0x0000001F;

// A STATIC child of `parent` at (x, y, cx, cy) in its client coordinates with
// control id `id`: text (several lines at '\n', wrapped at words when taller
// than one line), or with SS_BITMAP a picture static sized to its bitmap (set
// it through Static::SetBitmap). Visible with WS_VISIBLE. Null without a parent.
HWND CreateStaticW(HWND parent, std::u16string_view text, std::uint32_t style, int x, int y, int cx, int cy,
                   int id);
// The default GUI font (DEFAULT_GUI_FONT) on a control.
void SetDefaultGuiFont(HWND hwnd);

}  // namespace ui
