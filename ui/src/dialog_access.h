// Layer-internal access to a Dialog's private state.
#pragma once

#include "ui/dialog.h"

namespace ui {

class DialogAccess {
public:
    // WM_HSCROLL / WM_VSCROLL with the full position (beyond 16 bits).
    static void Scroll(Dialog& dialog, UINT message, int id, UINT code, int pos);
    // Remembers a control bound by DDX_Control, to detach it when the window goes.
    static void Bind(Dialog& dialog, Wnd& control);
    static bool Dying(const Dialog& dialog);
    static bool PreTranslate(Dialog& dialog, UINT message, WPARAM wParam) {
        return dialog.PreTranslateMessage(message, wParam, 0);
    }
};

}  // namespace ui
