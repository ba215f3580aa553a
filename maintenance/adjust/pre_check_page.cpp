#include "maintenance/adjust/adjust.h"
#include "maintenance/context/page_context.h"

namespace servicetool::adjust {

PreCheckPage::PreCheckPage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts, Form form)
    : AdjustPage(context, dialogId, texts), form_(form) {
    // Posted at once: the box answers the click without a delay.
    OnCommand(kPreCheckBox, ui::BN_CLICKED,
              [this] { Context().SetWizardButtons(IsChecked(kPreCheckBox) ? kBackNext : kBack); });
}

bool PreCheckPage::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    if (Context().GetReturnPage() == kMainPageId) {
        SetChecked(kPreCheckBox, false);
        Context().SetWizardButtonsLater(kBack);
        if (form_.clearsStartOrigin) Context().SetReturnPage(-1);
    }
    OnActivate();
    return result;
}

ui::LRESULT PreCheckPage::OnWizardBack() { return kMainPageId; }

// Next is shown only while the box is checked; the procedure starts only
// then, however Next was reached.
ui::LRESULT PreCheckPage::OnWizardNext() { return IsChecked(kPreCheckBox) ? form_.nextPage : -1; }

}  // namespace servicetool::adjust
