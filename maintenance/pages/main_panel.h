// CMainPanelDlg: the main page's list of procedures, one option button each
// with its description below, in a child dialog taller than the frame that
// holds it; its own vertical scroll bar moves it.
#pragma once

#include "ui/dialog.h"

namespace servicetool {

class CMainPanelDlg : public ui::Dialog {
public:
    explicit CMainPanelDlg(ui::Wnd* page);

    // Moves the panel for a vertical scroll code (`thumb`: the position that
    // a thumb code brings), `lineStep` pixels per line; the bar follows.
    void ScrollPanel(ui::UINT code, int thumb, int lineStep);
    // Shows the end of the panel that holds the checked procedure: the
    // bottom for the IP address and the log data, else the top.
    void ShowChoice();

protected:
    // Enter and Esc are the page's and the sheet's (Next, Close).
    bool PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
};

}  // namespace servicetool
