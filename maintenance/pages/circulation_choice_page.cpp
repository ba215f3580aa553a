// Page 145: set or cancel the white-ink circulation times.
#include "maintenance/pages/schedules.h"
#include "maintenance/context/page_context.h"
#include "maintenance/context/printer_read.h"
#include "maintenance/strings.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr int kSetOption = 1312;
constexpr int kCancelOption = 1313;

constexpr TextRow kTexts[] = {
    {1309, IDS_STEP_1, true},
    {1310, IDS_CIRC_HEADING},
    {1311, IDS_CIRC_TEXT},
    {kSetOption, IDS_CIRC_SET},
    {kCancelOption, IDS_CIRC_CANCEL},
};

}  // namespace

CCirculationSchedule1Page::CCirculationSchedule1Page(PageContext& context) : AdjustPage(context, kCirculationSchedule1PageId, kTexts) {
    for (int id : {kSetOption, kCancelOption}) {
        OnCommand(id, ui::BN_CLICKED, [this] {
            UpdateData(true);
            Context().SetWizardButtonsLater(adjust::kBackNext);
        });
    }
}

// The option group as an index: the first checked option, -1 when none is.
void CCirculationSchedule1Page::DoDataExchange(ui::DataExchange& dx) {
    AdjustPage::DoDataExchange(dx);
    if (dx.IsSaving()) {
        choice_ = IsChecked(kSetOption) ? 0 : IsChecked(kCancelOption) ? 1 : -1;
    } else {
        SetChecked(kSetOption, choice_ == 0);
        SetChecked(kCancelOption, choice_ == 1);
    }
}

bool CCirculationSchedule1Page::OnSetActive() {
    choice_ = 0;
    Context().SetWizardButtonsLater(adjust::kBackNext);
    return AdjustPage::OnSetActive();
}

ui::LRESULT CCirculationSchedule1Page::OnWizardBack() {
    Context().SetReturnPage(kCirculationSchedule1PageId);
    return kMainPageId;
}

// Set: the printer's schedule is read for the next page, which shows it and
// writes the times the user leaves there in its place; a read that fails
// keeps the page here. Cancel: an empty schedule.
ui::LRESULT CCirculationSchedule1Page::OnWizardNext() {
    UpdateData(true);
    PageContext& context = Context();
    if (choice_ == 0) {
        if (!ReadOrStay(context, context.Requests().ReadCirculationSchedule())) return -1;
        return kCirculationSchedule2PageId;
    }
    if (choice_ != 1) return -1;
    const int code = context.Requests().WriteCirculationSchedule(0, {}, {});
    if (code != 0) {
        context.ShowRequestError(code);
        return -1;
    }
    wizardkit::ShowInfo(IDS_CIRC_CANCELLED, nullptr);
    return kMainPageId;
}

}  // namespace servicetool
