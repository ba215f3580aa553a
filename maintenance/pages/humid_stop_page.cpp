// Page 149: how long after the last print humidification started outside
// the schedule goes on (30 minutes, 1 hour, 2 hours: options 1-3).
#include "maintenance/pages/schedules.h"
#include "maintenance/context/page_context.h"
#include "maintenance/context/printer_read.h"
#include "maintenance/strings.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr int kStepTitle = 1273;
constexpr int kBeforeFirstOption = 1276;  // option n is 1276 + n
constexpr int kFirstOption = 1277;
constexpr int kLastOption = 1279;

constexpr TextRow kTexts[] = {
    {kStepTitle, IDS_STEP_3, true},
    {1274, IDS_HUMID_STOP_HEADING},
    {1275, IDS_HUMID_STOP_TEXT},
    {1276, IDS_CLICK_NEXT},
    {kFirstOption, IDS_HUMID_STOP_30_MINUTES},
    {kFirstOption + 1, IDS_HUMID_STOP_1_HOUR},
    {kFirstOption + 2, IDS_HUMID_STOP_2_HOURS},
};

}  // namespace

ui::LRESULT GoToStopOption(PageContext& context, int code, int origin) {
    if (code != 0) {
        context.ShowRequestError(code);
        return -1;
    }
    if (!ReadOrStay(context, context.Requests().ReadHumidStopOption())) return -1;
    context.SetReturnPage(origin);
    return kHumid3PageId;
}

CHumid3Page::CHumid3Page(PageContext& context) : AdjustPage(context, kHumid3PageId, kTexts) {}

// Step 2 after a cancel on 147, step 3 after the times of 148. The option is
// always the sheet's: a choice left with Back is not kept.
bool CHumid3Page::OnSetActive() {
    PageContext& context = Context();
    context.SetWizardButtonsLater(adjust::kBackNext);
    SetText(kStepTitle, context.GetReturnPage() == kHumid1PageId ? IDS_STEP_2 : IDS_STEP_3);
    const int option = context.Requests().GetHumidStopOption();
    for (int id = kFirstOption; id <= kLastOption; ++id) SetChecked(id, id == kBeforeFirstOption + option);
    return AdjustPage::OnSetActive();
}

// The printer's option again, then back the way the user came whatever the
// read brought: nothing here uses it (the way in reads it again before the
// page shows), and a failed read leaves the facade's option as it was, so
// Back never keeps the user on the page.
ui::LRESULT CHumid3Page::OnWizardBack() {
    PageContext& context = Context();
    context.Requests().ReadHumidStopOption();
    return context.GetReturnPage() == kHumid1PageId ? kHumid1PageId : kHumid2PageId;
}

// A stop option the printer reported outside 1-3 checks no option: then
// nothing is sent until the user picks one.
ui::LRESULT CHumid3Page::OnWizardNext() {
    const int checked = GetCheckedRadioButton(kFirstOption, kLastOption);
    if (checked == 0) return -1;
    PageContext& context = Context();
    const int code = context.Requests().WriteHumidStopOption(checked - kBeforeFirstOption);
    if (code != 0) {
        context.ShowRequestError(code);
        return -1;
    }
    wizardkit::ShowInfo(IDS_HUMID_COMPLETE, nullptr);
    return kMainPageId;
}

}  // namespace servicetool
