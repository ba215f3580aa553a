#include "about_dialog.h"

#include "envhelpers/envhelpers_ui.h"
#include "platform/resources.h"
#include "ui/app.h"

namespace jobview {

CAboutDlg::CAboutDlg() : Dialog(qz::res::ThisModule(), 101, nullptr) {}

bool CAboutDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    envhelpers::SetLangText(*this, 501);
    envhelpers::SetLangText(GetDlgItem(4069), 503);
    envhelpers::SetLangText(GetDlgItem(4070), 502);
    // The logo keeps its top-left corner and grows with the screen's scale.
    ui::Wnd logo = GetDlgItem(4072);
    ui::Rect r = logo.GetWindowRect();
    ScreenToClient(r);
    const int dpi = ui::GetDeviceCaps(ui::LOGPIXELSX);
    logo.MoveWindow(r.left, r.top, r.Width() * dpi / 96, r.Height() * dpi / 96, true);
    return true;
}

}  // namespace jobview
