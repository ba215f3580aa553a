// The messenger's windows on the dialog layer: the error box, dialog 129
// and the Save As dialog.
#pragma once

#include "messenger.h"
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

}  // namespace qz::messenger
