// Window subclassing of controls: a control's window procedure is replaced
// with SetWindowLongPtrW(hwnd, GWLP_WNDPROC, proc), which returns the one it
// had; the new procedure passes what it does not handle on to that one with
// CallWindowProcW.
//
//   static WNDPROC previous;
//   LRESULT ListProc(HWND h, UINT m, WPARAM w, LPARAM l) {
//       if (m == WM_MOUSEMOVE) { ... }
//       return CallWindowProcW(previous, h, m, w, l);
//   }
//   previous = reinterpret_cast<WNDPROC>(
//       SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListProc)));
//
// The procedure receives the control's mouse and key messages (WM_MOUSEMOVE,
// button downs, ups and double clicks with MK_* flags and the point in the
// control's client coordinates; WM_KEYDOWN / WM_KEYUP with VK_* codes; after
// a key-down that types, one WM_CHAR per typed UTF-16 unit, Ctrl+letter as
// its control character (Ctrl+V 0x16), Backspace 0x08, never for Tab, Enter
// and Esc, which stay the dialog's keys) and whatever SendMessageW sends to
// the control. The dialog's PreTranslateMessage sees a key before the
// procedure does. A WM_CHAR that is not passed on is not typed; one passed
// on with another character types that one. A message that reaches the
// control's own procedure (the first one GetWindowLongPtrW reports) gets the
// control's usual behaviour; a message the procedure does not pass on is
// swallowed. Putting the first procedure back ends the subclassing.
#pragma once

#include "ui/hwnd.h"

namespace ui {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr int GWLP_WNDPROC = -4;

// proc(hwnd, message, wParam, lParam); 0 for a null procedure.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ui
