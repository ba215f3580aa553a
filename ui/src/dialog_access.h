// Layer-internal access to a Dialog's private state.
#pragma once

#include <functional>

#include "ui/dialog.h"

namespace ui {

class DialogAccess {
public:
    // WM_HSCROLL / WM_VSCROLL with the full position (beyond 16 bits).
    static void Scroll(Dialog& dialog, UINT message, int id, UINT code, int pos);
    // Remembers a control bound by DDX_Control, to detach it when the window goes.
    static void Bind(Dialog& dialog, Wnd& control);
    static bool Dying(const Dialog& dialog);
    // While the dialog runs UpdateData its controls' WM_COMMAND notifications are dropped.
    static bool Exchanging(const Dialog& dialog);
    static bool PreTranslate(Dialog& dialog, UINT message, WPARAM wParam, LPARAM lParam = 0) {
        return dialog.PreTranslateMessage(message, wParam, lParam);
    }
    // The window's own Enter (see Dialog::Impl::enterKey); false: none.
    static bool Enter(Dialog& dialog);
    static void SetEnter(Dialog& dialog, std::function<bool()> enter);
    // The default processing of `message` (see Dialog::Impl::defaults).
    static void SetDefault(Dialog& dialog, UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler);
};

}  // namespace ui
