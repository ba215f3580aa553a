#include "maintenance/pages/clock_page.h"

#include <ctime>

#include "maintenance/pages/page_kit.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "platform/clock.h"
#include "ui/font.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {
namespace {

constexpr ui::UINT kClockTimer = kClockText;
constexpr ui::UINT kClockPeriodMs = 1000;
constexpr ui::COLORREF kWarningRed = ui::Rgb(255, 0, 0);

}  // namespace

CLocalTimeSetting1Page::CLocalTimeSetting1Page(PageContext& context)
    : PropertyPage(qz::res::ThisModule(), kLocalTimeSetting1PageId), context_(context) {
    OnMessage(ui::WM_TIMER, [this](ui::WPARAM id, ui::LPARAM) {
        if (id == kClockTimer) UpdateClock();
        return Default();
    });
    OnMessage(ui::WM_CTLCOLORSTATIC, [this](ui::WPARAM colours, ui::LPARAM id) {
        const ui::LRESULT result = Default();
        if (id == kClockWarning) ui::CtlColorOf(colours).SetTextColor(kWarningRed);
        return result;
    });
}

CLocalTimeSetting1Page::~CLocalTimeSetting1Page() = default;

void CLocalTimeSetting1Page::DoDataExchange(ui::DataExchange& dx) { ui::DDX_Text(dx, kClockText, clock_); }

bool CLocalTimeSetting1Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    context_.SetBoldFont(GetDlgItem(kClockStepTitle));
    context_.SetLargeBoldFont(GetDlgItem(kClockWarning));
    SetPageTexts(*this, {{kClockStepTitle, IDS_STEP_1},
                         {kClockHeading, IDS_CLOCK_HEADING},
                         {kClockHeading + 1, IDS_CURRENT_TIME},
                         {kClockHeading + 2, IDS_CLOCK_SET_TO_TIME},
                         {kClockWarning, IDS_CLOCK_CHECK_PC_TIME}});
    UpdateClock();
    // The timer lives as long as the page's window, which the sheet keeps
    // until it closes: the clock ticks on while other pages show.
    SetTimer(kClockTimer, kClockPeriodMs);
    return true;
}

void CLocalTimeSetting1Page::UpdateClock() {
    const std::tm local = qz::CurrentClock().local_time();
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M", &local);
    clock_.assign(text, text + std::char_traits<char>::length(text));
    UpdateData(false);
}

bool CLocalTimeSetting1Page::OnSetActive() {
    context_.SetWizardButtonsLater(kBack | kNext);
    return PropertyPage::OnSetActive();
}

ui::LRESULT CLocalTimeSetting1Page::OnWizardBack() {
    context_.SetReturnPage(kLocalTimeSetting1PageId);
    return kMainPageId;
}

ui::LRESULT CLocalTimeSetting1Page::OnWizardNext() {
    if (const int result = context_.Requests().SetPrinterClock(qz::CurrentClock().now()); result != 0) {
        context_.ShowRequestError(result);
        return -1;
    }
    wizardkit::ShowInfo(IDS_CLOCK_COMPLETE, this);
    return kMainPageId;
}


}  // namespace servicetool
