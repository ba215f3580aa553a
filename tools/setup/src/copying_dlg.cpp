/*
 * Centres and labels the modeless progress dialog: OnInitDialog sets its icon and its language
 * text and moves it to CenteredOrigin's point, and PostNcDestroy frees the object, so it must be
 * made with new.
 */
#include "copying_dlg.h"

#include "app.h"
#include "names.h"
#include "ui/app.h"
#include "ui/image.h"

namespace drvsetup {

// Example: a desktop from 0 to 1000 and a width of 400 give 300; a width of 1200 gives -100, then
// -200 to keep the right edge inside, then 0 because the left edge wins.
ui::Point CenteredOrigin(const ui::Rect& desktop, ui::Size size) {
    auto place = [](int low, int high, int extent) {
        int at = low + (high - low - extent) / 2;
        if (at + extent > high) at = high - extent;
        if (at < low) at = low;
        return at;
    };
    return {place(desktop.left, desktop.right, size.cx), place(desktop.top, desktop.bottom, size.cy)};
}

CCopyingDlg::CCopyingDlg(const CZanfoldApp& app) : ui::Dialog(app.module(), IDD_COPYING), app_(app) {}

bool CCopyingDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    const ui::Icon icon = ui::LoadIcon(module(), IDI_PRINTER);
    SetIcon(icon, true);
    SetIcon(icon, false);
    GetDlgItem(IDC_COPYING_TEXT).SetWindowText(app_.LangString(IDS_COPYING));
    const ui::Rect frame = GetWindowRect();
    const ui::Point at = CenteredOrigin(ui::GetDesktopRect(), {frame.Width(), frame.Height()});
    SetWindowPos(ui::ZOrder::Top, at.x, at.y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    return true;
}

void CCopyingDlg::PostNcDestroy() { delete this; }

}  // namespace drvsetup
