#include "about_dlg.h"

#include "envhelpers/envhelpers_ui.h"
#include "platform/resources.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

CAboutDlg::CAboutDlg(ui::Wnd* parent) : Dialog(qz::res::ThisModule(), 100, parent) {}

bool CAboutDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetLangText(*this, 258);
    SetLangText(GetDlgItem(1039), 262);
    SetLangText(GetDlgItem(1040), 263);
    wizardkit::ScaleAboutPicture(*this, 1041);
    return true;
}

}  // namespace servicetool
