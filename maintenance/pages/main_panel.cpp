/*
 * Scrolls the procedure panel, a child dialog taller than its frame, with its own vertical bar.
 * Each scroll code goes through PanelScrollPosition with the bar's range, page and position; the
 * bar is then set, and the window moved by the difference. Enter and Esc are passed on
 * untranslated.
 */
#include "maintenance/pages/main_panel.h"

#include "maintenance/pages/main_page_ids.h"
#include "maintenance/panel_scroll.h"
#include "platform/resources.h"
#include "ui/controls.h"

namespace servicetool {

CMainPanelDlg::CMainPanelDlg(ui::Wnd* page) : Dialog(qz::res::ThisModule(), kMainPanelDlgId, page) {
    // The panel's own bar (control id 0), one pixel per line.
    OnScroll(ui::WM_VSCROLL, 0, [this](ui::UINT code, int thumb) { ScrollPanel(code, thumb, 1); });
}

void CMainPanelDlg::ScrollPanel(ui::UINT code, int thumb, int lineStep) {
    ui::ScrollInfo info;
    if (!GetScrollInfo(ui::SB_VERT, info)) return;
    const maintenance::ScrollRange range{info.nMin, info.nMax, static_cast<int>(info.nPage)};
    const int next = maintenance::PanelScrollPosition(code, thumb, info.nPos, range, lineStep);
    // Nothing moves when the position stays the same, for example a line up at the top.
    if (next == info.nPos) return;
    SetScrollPos(ui::SB_VERT, next);
    // Content moves against the bar: down the list is up the window.
    ScrollWindow(0, info.nPos - next);
}

void CMainPanelDlg::ShowChoice() {
    const auto checked = [this](int id) { return ui::Button(GetDlgItem(id).widget()).GetCheck() == ui::BST_CHECKED; };
    ScrollPanel(checked(kOptionIpAddress) || checked(kOptionLog) ? ui::SB_BOTTOM : ui::SB_TOP, 0, 1);
}

bool CMainPanelDlg::PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    // Returning false leaves these keys to the page and the sheet.
    if (message == ui::WM_KEYDOWN && (wParam == ui::VK_RETURN || wParam == ui::VK_ESCAPE)) return false;
    return Dialog::PreTranslateMessage(message, wParam, lParam);
}

}  // namespace servicetool
