#include "about_dlg.h"

#include "envhelpers/envhelpers_ui.h"
#include "maintenance/strings.h"
#include "platform/resources.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

CAboutDlg::CAboutDlg(ui::Wnd* parent) : Dialog(qz::res::ThisModule(), 100, parent) {}

bool CAboutDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetLangText(*this, IDS_APP_TITLE);
    SetLangText(GetDlgItem(1039), IDS_ABOUT_VERSION);
    SetLangText(GetDlgItem(1040), IDS_ABOUT_COPYRIGHT);
    wizardkit::ScaleAboutPicture(*this, 1041);
    return true;
}

}  // namespace servicetool
