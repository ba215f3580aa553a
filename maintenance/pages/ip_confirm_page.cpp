/*
 * Confirms the printer's new address; Next simply goes to the main page.
 */
#include "maintenance/pages/network_pages.h"
#include "maintenance/pages/page_kit.h"
#include "maintenance/context/page_context.h"
#include "maintenance/context/printer_read.h"
#include "maintenance/strings.h"

namespace servicetool {

CIp2Page::CIp2Page(PageContext& context) : PropertyPage(qz::res::ThisModule(), kIp2PageId), context_(context) {}

CIp2Page::~CIp2Page() = default;

bool CIp2Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    context_.SetBoldFont(GetDlgItem(kIp2StepTitle));
    SetPageTexts(*this, {{kIp2StepTitle, IDS_STEP_3},
                         {kIp2Heading, IDS_IP_ASSIGNED_HEADING},
                         {kIp2Text, IDS_IP_ASSIGNED_TEXT}});
    return true;
}

bool CIp2Page::OnSetActive() {
    context_.SetWizardButtonsLater(kBack | kNext);
    return PropertyPage::OnSetActive();
}

// Back goes to the page the user came from, first reading what that page shows: the network
// settings for the manual page, the host name otherwise. A failed read keeps the user here.
ui::LRESULT CIp2Page::OnWizardBack() {
    const int origin = context_.GetReturnPage();
    const int read = origin == kIp1PageId ? context_.Requests().ReadNetworkSettings() : context_.Requests().ReadHostName();
    if (!ReadOrStay(context_, read)) return -1;
    return origin;
}

ui::LRESULT CIp2Page::OnWizardNext() { return kMainPageId; }


}  // namespace servicetool
