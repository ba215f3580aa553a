// Page 147: set or cancel the humidification schedule.
#include "maintenance/pages/schedules.h"
#include "maintenance/context/page_context.h"
#include "maintenance/context/printer_read.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr int kSetOption = 1241;
constexpr int kCancelOption = 1242;

constexpr TextRow kTexts[] = {
    {1238, IDS_STEP_1, true},
    {1239, IDS_HUMID_HEADING},
    {1240, IDS_HUMID_TEXT},
    {kSetOption, IDS_HUMID_SET},
    {kCancelOption, IDS_HUMID_CANCEL},
};

}  // namespace

CHumid1Page::CHumid1Page(PageContext& context) : AdjustPage(context, kHumid1PageId, kTexts) {}

// Started from the main page the choice is "set"; coming back from a later
// page it is what the user left.
bool CHumid1Page::OnSetActive() {
    Context().SetWizardButtonsLater(adjust::kBackNext);
    if (Context().GetReturnPage() == kMainPageId) {
        SetChecked(kSetOption, true);
        SetChecked(kCancelOption, false);
    }
    return AdjustPage::OnSetActive();
}

ui::LRESULT CHumid1Page::OnWizardBack() {
    Context().SetReturnPage(kHumid1PageId);
    return kMainPageId;
}

// Set: the printer's week is read for the next page, which shows it and
// writes the whole week the user leaves there in its place; a read that
// fails keeps the page here. Cancel: an empty schedule, then the stop option
// the last page shows; the first failure stops there.
ui::LRESULT CHumid1Page::OnWizardNext() {
    PageContext& context = Context();
    if (IsChecked(kSetOption)) {
        if (!ReadOrStay(context, context.Requests().ReadHumidSchedule())) return -1;
        return kHumid2PageId;
    }
    if (!IsChecked(kCancelOption)) return -1;
    return GoToStopOption(context, context.Requests().WriteHumidSchedule(0, {}, {}), kHumid1PageId);
}

}  // namespace servicetool
