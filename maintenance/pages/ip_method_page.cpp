/*
 * Lets the user choose between a manual and an automatic address, and holds BackToMethodPage,
 * which later pages use to return here. Activation checks one of the two options from the facade's
 * method, nonzero meaning automatic. Next writes the choice, then reads what the following page
 * shows: the host name for automatic, the network settings for manual. It moves to that page only
 * when both requests succeed.
 */
#include "maintenance/pages/network_pages.h"
#include "maintenance/pages/page_kit.h"
#include "maintenance/context/page_context.h"
#include "maintenance/context/printer_read.h"
#include "maintenance/strings.h"

namespace servicetool {

CIp3Page::CIp3Page(PageContext& context) : PropertyPage(qz::res::ThisModule(), kIp3PageId), context_(context) {}

CIp3Page::~CIp3Page() = default;

bool CIp3Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    context_.SetBoldFont(GetDlgItem(kIp3StepTitle));
    SetPageTexts(*this, {{kIp3StepTitle, IDS_STEP_1},
                         {kIp3Heading, IDS_IP_METHOD_HEADING},
                         {kManualOption, IDS_IP_METHOD_MANUAL},
                         {kAutomaticOption, IDS_IP_METHOD_AUTOMATIC}});
    return true;
}

bool CIp3Page::OnSetActive() {
    context_.SetWizardButtonsLater(kBack | kNext);
    const bool automatic = context_.Requests().GetIpMethod() != 0;
    ui::Button(GetDlgItem(kManualOption).widget()).SetCheck(automatic ? ui::BST_UNCHECKED : ui::BST_CHECKED);
    ui::Button(GetDlgItem(kAutomaticOption).widget()).SetCheck(automatic ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    return PropertyPage::OnSetActive();
}

ui::LRESULT CIp3Page::OnWizardBack() { return kMainPageId; }

ui::LRESULT CIp3Page::OnWizardNext() {
    const bool automatic = ui::Button(GetDlgItem(kAutomaticOption).widget()).GetCheck() == ui::BST_CHECKED;
    // A printer that refuses the method must not be told a host name or an
    // address as if it had taken it.
    if (const int result = context_.Requests().WriteIpMethod(automatic ? 1 : 0); result != 0) {
        context_.ShowRequestError(result);
        return -1;
    }
    const int read = automatic ? context_.Requests().ReadHostName() : context_.Requests().ReadNetworkSettings();
    if (!ReadOrStay(context_, read)) return -1;
    return automatic ? kIp4PageId : kIp1PageId;
}


// The calling page is recorded before the method is read, so the record holds even when a failed
// read keeps the user on that page.
ui::LRESULT BackToMethodPage(PageContext& context, int fromPage) {
    context.SetReturnPage(fromPage);
    if (!ReadOrStay(context, context.Requests().ReadIpMethod())) return -1;
    return kIp3PageId;
}

}  // namespace servicetool
