#include "maintenance/pages/network_pages.h"
#include "maintenance/pages/page_kit.h"
#include "maintenance/src/sheet.h"
#include "maintenance/strings.h"

namespace servicetool {

CIp2Page::CIp2Page(CRuloSheet& sheet) : PropertyPage(qz::res::ThisModule(), kIp2PageId), sheet_(sheet) {}

CIp2Page::~CIp2Page() = default;

bool CIp2Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    sheet_.SetBoldFont(GetDlgItem(kIp2StepTitle));
    SetPageTexts(*this, {{kIp2StepTitle, IDS_STEP_3},
                         {kIp2Heading, IDS_IP_ASSIGNED_HEADING},
                         {kIp2Text, IDS_IP_ASSIGNED_TEXT}});
    return true;
}

bool CIp2Page::OnSetActive() {
    sheet_.SetWizardButtonsLater(kBack | kNext);
    return PropertyPage::OnSetActive();
}

ui::LRESULT CIp2Page::OnWizardBack() {
    const int origin = sheet_.GetReturnPage();
    const int result = origin == kIp1PageId ? sheet_.ReadNetworkSettings() : sheet_.ReadHostName();
    if (result != 0) {
        sheet_.ShowRequestError(result);
        return -1;
    }
    return origin;
}

ui::LRESULT CIp2Page::OnWizardNext() { return kMainPageId; }


}  // namespace servicetool
