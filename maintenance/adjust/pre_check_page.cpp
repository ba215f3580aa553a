#include "maintenance/adjust/adjust.h"
#include "maintenance/src/sheet.h"

namespace servicetool::adjust {

PreCheckPage::PreCheckPage(CRuloSheet& sheet, std::uint16_t dialogId, std::span<const TextRow> texts, Form form)
    : AdjustPage(sheet, dialogId, texts), form_(form) {
    // Posted at once: the box answers the click without a delay.
    OnCommand(kPreCheckBox, ui::BN_CLICKED,
              [this] { Sheet().SetWizardButtons(IsChecked(kPreCheckBox) ? kBackNext : kBack); });
}

bool PreCheckPage::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    if (Sheet().GetReturnPage() == kMainPageId) {
        SetChecked(kPreCheckBox, false);
        Sheet().SetWizardButtonsLater(kBack);
        if (form_.clearsStartOrigin) Sheet().SetReturnPage(-1);
    }
    OnActivate();
    return result;
}

ui::LRESULT PreCheckPage::OnWizardBack() { return kMainPageId; }

ui::LRESULT PreCheckPage::OnWizardNext() { return form_.nextPage; }

}  // namespace servicetool::adjust
