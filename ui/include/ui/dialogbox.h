// Modal dialogs run by a plain dialog procedure, and the window calls such a
// procedure makes on itself.
//
// DialogBoxParam makes the template's window (a ProcDialog, as property
// pages are), sends WM_INITDIALOG with `param` as lParam, passes WM_COMMAND
// and the other messages of propsheet.h to the procedure, and runs modally
// until the procedure calls EndDialog. As on Windows nothing ends the dialog
// behind the procedure's back: Esc and the close box arrive as WM_COMMAND
// IDCANCEL. The procedure sets the focus itself (WM_INITDIALOG's answer is
// not used).
//
// Topmost windows: SetWindowPos with HWND_TOPMOST keeps a top-level window
// above the others (Qt's stays-on-top hint) and GWL_EXSTYLE shows it as
// WS_EX_TOPMOST; HWND_NOTOPMOST takes that back. A modal dialog is modal to
// the whole application, so a topmost one stands over every window of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/hwnd.h"
#include "ui/propsheet.h"

namespace qz::res {
class Module;
}

namespace ui {

// SetWindowPos's insertAfter values besides a window.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;

// The template `templateId` of `module` run modally by `proc`, owned by
// `owner` (null: no owner). EndDialog's result; -1 when the dialog cannot be
// shown (template missing, no display, no procedure).
INT_PTR DialogBoxParam(const qz::res::Module& module, std::uint16_t templateId, HWND owner, DialogProcedure proc,
                       LPARAM param);

// Ends the modal dialog `dialog` (a DialogBoxParam window) with `result`
// once its procedure returns. FALSE with ERROR_INVALID_WINDOW_HANDLE for any
// other handle.
bool EndDialog(HWND dialog, INT_PTR result);

// The text of control `id` of `dialog`; FALSE when there is no such control.
bool SetDlgItemTextW(HWND dialog, int id, std::u16string_view text);

// Raises a window above its siblings (a top-level one: above the other
// windows, and activated).
bool BringWindowToTop(HWND hwnd);
// Activates the top-level window `hwnd` lies in; the previously active
// window's handle (null when none).
HWND SetActiveWindow(HWND hwnd);
// Keyboard focus to `hwnd`; the handle that had it (null when none).
HWND SetFocus(HWND hwnd);
// The handle of the window or control that has the keyboard focus; null when none.
HWND GetFocus();
// Brings the top-level window `hwnd` lies in to the front and activates it.
bool SetForegroundWindow(HWND hwnd);
// The active top-level window's handle; null when none is active.
HWND GetForegroundWindowHandle();
// The desktop's rectangle, (0, 0, width, height) of the primary screen.
bool GetDesktopWindowRect(Rect* rect);

}  // namespace ui
