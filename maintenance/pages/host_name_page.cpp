#include "maintenance/pages/network_pages.h"
#include "maintenance/pages/page_kit.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "ui/subclass.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {
namespace {

constexpr char16_t kBackspace = 0x08;

// The host-name edit's own procedure, kept when HostNameEditProc replaces it.
ui::WNDPROC g_hostNameEditProc = nullptr;

bool MayBeTyped(char16_t c) {
    return c == u'-' || c == u'.' || c == kBackspace || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
           (c >= u'a' && c <= u'z');
}

}  // namespace

ui::LRESULT HostNameEditProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (message == ui::WM_CHAR && !MayBeTyped(static_cast<char16_t>(wParam))) return 0;
    return ui::CallWindowProcW(g_hostNameEditProc, hwnd, message, wParam, lParam);
}

CIp4Page::CIp4Page(PageContext& context) : PropertyPage(qz::res::ThisModule(), kIp4PageId), context_(context) {}

CIp4Page::~CIp4Page() = default;

bool CIp4Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    context_.SetBoldFont(GetDlgItem(kIp4StepTitle));
    SetPageTexts(*this, {{kIp4StepTitle, IDS_STEP_2},
                         {kIp4Heading, IDS_IP_HOST_HEADING},
                         {kIp4Heading + 1, IDS_IP_HOST_TEXT},
                         {kIp4Heading + 2, IDS_IP_HOST_LABEL},
                         {kIp4Heading + 3, IDS_IP_HOST_NEXT}});
    const ui::HWND edit = ui::HwndOf(GetDlgItem(kHostNameEdit));
    g_hostNameEditProc = reinterpret_cast<ui::WNDPROC>(
        ui::SetWindowLongPtrW(edit, ui::GWLP_WNDPROC, reinterpret_cast<ui::LONG_PTR>(&HostNameEditProc)));
    return true;
}

bool CIp4Page::OnSetActive() {
    context_.SetWizardButtonsLater(kBack | kNext);
    GetDlgItem(kHostNameEdit).SetWindowText(context_.Requests().GetHostName());
    return PropertyPage::OnSetActive();
}

ui::LRESULT CIp4Page::OnWizardBack() { return BackToMethodPage(context_, kIp4PageId); }

ui::LRESULT CIp4Page::OnWizardNext() {
    context_.SetReturnPage(kIp4PageId);
    if (const int result = context_.Requests().WriteHostName(GetDlgItem(kHostNameEdit).GetWindowText()); result != 0) {
        context_.ShowRequestError(result);
        return -1;
    }
    wizardkit::ShowInfo(IDS_IP_COMPLETE, this);
    return kMainPageId;
}


}  // namespace servicetool
