// The messenger's windows on the dialog layer: the error box, dialog 129
// and the Save As dialog.
#pragma once

#include "messenger.h"
#include "ui/commdlg.h"
#include "ui/types.h"

namespace qz::messenger {

class DialogUi final : public MessengerUi {
public:
    void ShowErrorBox(std::u16string_view text) override;
    int ShowMessageDialog(std::u16string_view text) override;
    SaveAsResult SaveAs(const SaveAsRequest& request) override;
};

// Where a window goes to stand centred on the desktop: its left edge at half
// the desktop's right edge minus half the window's right edge, its top edge
// likewise with the bottom edges, its size kept.
ui::Rect CentredOnDesktop(const ui::Rect& desktop, const ui::Rect& window);

// The MFC filter string of the request's (name, pattern) pairs.
std::u16string FilterString(const SaveAsRequest& request);

// Dialog 129's procedure; WM_INITDIALOG's lParam is the text to show (a
// NUL-ended UTF-16 string). It sets static 1000 to the text, centres the
// dialog on the desktop, keeps it on top, brings it to the top, activates
// and focuses it; OK and Cancel end it with their id.
ui::INT_PTR MessageDlgProc(ui::HWND dialog, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam);

// The Save As dialog's hook: at initialisation it places the dialog (the
// parent of the hook's window) as dialog 129 is placed.
ui::UINT_PTR SaveAsHookProc(ui::HWND child, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam);

}  // namespace qz::messenger
