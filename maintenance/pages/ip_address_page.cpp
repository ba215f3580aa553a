/*
 * Lets the user type the printer's address, subnet mask and default gateway by hand. Each
 * activation fills the three controls from the facade's network settings through data exchange.
 * Next moves the values back and writes them. Only a write the printer answered with 0 leaves, for
 * the main page; its two refusal codes and any other failure keep the user here with a message.
 * Back returns to the method page through BackToMethodPage, which must first read the method.
 */
#include "maintenance/pages/network_pages.h"
#include "maintenance/pages/page_kit.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {
namespace {

// The printer's own refusals of an address.
constexpr int kAddressRefused = 12;
constexpr int kGatewayRefused = 13;

}  // namespace

CIp1Page::CIp1Page(PageContext& context) : PropertyPage(qz::res::ThisModule(), kIp1PageId), context_(context) {}

CIp1Page::~CIp1Page() = default;

void CIp1Page::DoDataExchange(ui::DataExchange& dx) {
    ui::DDX_IPAddress(dx, kIpAddressCtrl, ipAddress_);
    ui::DDX_IPAddress(dx, kSubnetMaskCtrl, subnetMask_);
    ui::DDX_IPAddress(dx, kGatewayCtrl, defaultGateway_);
}

bool CIp1Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    context_.SetBoldFont(GetDlgItem(kIp1StepTitle));
    SetPageTexts(*this, {{kIp1StepTitle, IDS_STEP_2},
                         {kIp1Heading, IDS_IP_MANUAL_HEADING},
                         {kIp1Heading + 1, IDS_IP_MANUAL_TEXT},
                         {kIp1Heading + 2, IDS_IP_ADDRESS},
                         {kIp1Heading + 3, IDS_IP_SUBNET_MASK},
                         {kIp1Heading + 4, IDS_IP_DEFAULT_GATEWAY}});
    return true;
}

bool CIp1Page::OnSetActive() {
    context_.SetWizardButtonsLater(kBack | kNext);
    // This reads only the facade's copy: the method page, or the confirm page on Back, has read
    // the printer's settings before this page shows.
    context_.Requests().GetNetworkSettings(ipAddress_, subnetMask_, defaultGateway_);
    UpdateData(false);
    return true;
}

ui::LRESULT CIp1Page::OnWizardBack() { return BackToMethodPage(context_, kIp1PageId); }

ui::LRESULT CIp1Page::OnWizardNext() {
    // The return page is set before the write, so it names this page whatever the write brings.
    context_.SetReturnPage(kIp1PageId);
    UpdateData(true);
    switch (const int result = context_.Requests().WriteIpAddress(ipAddress_, subnetMask_, defaultGateway_)) {
        case 0:
            wizardkit::ShowInfo(IDS_IP_COMPLETE, this);
            return kMainPageId;
        // The refusals get their own messages, owned by the sheet's window rather than the page,
        // and the typed values stay for correction.
        case kAddressRefused:
            wizardkit::ShowInfo(IDS_IP_ADDRESS_REFUSED, &context_.Window());
            return -1;
        case kGatewayRefused:
            wizardkit::ShowInfo(IDS_IP_GATEWAY_REFUSED, &context_.Window());
            return -1;
        default:
            context_.ShowRequestError(result);
            return -1;
    }
}


}  // namespace servicetool
