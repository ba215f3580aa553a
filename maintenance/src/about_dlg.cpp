#include "maintenance/src/about_dlg.h"

#include "envhelpers/envhelpers_ui.h"
#include "maintenance/context/page_ids.h"
#include "maintenance/strings.h"
#include "platform/resources.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

CAboutDlg::CAboutDlg(ui::Wnd* parent) : Dialog(qz::res::ThisModule(), kAboutDlgId, parent) {}

bool CAboutDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    envhelpers::SetLangText(*this, IDS_APP_TITLE);
    envhelpers::SetLangText(GetDlgItem(1039), IDS_ABOUT_VERSION);
    envhelpers::SetLangText(GetDlgItem(1040), IDS_ABOUT_COPYRIGHT);
    wizardkit::ScaleAboutPicture(*this, 1041);
    return true;
}

}  // namespace servicetool
