// The GWLP_WNDPROC slot of controls, for Get/SetWindowLongPtrW.
#pragma once

#include "ui/subclass.h"

class QWidget;

namespace ui::detail {

// The control's current window procedure (its own one until replaced).
LONG_PTR GetControlWndProc(QWidget* control);
// Replaces it and returns the previous one; 0 with ERROR_INVALID_INDEX for a
// top-level window or a null procedure.
LONG_PTR SetControlWndProc(QWidget* control, HWND hwnd, LONG_PTR proc);

}  // namespace ui::detail
