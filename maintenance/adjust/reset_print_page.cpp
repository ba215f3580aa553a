/*
 * Runs the reset-then-print step. Next uses the form's rule to decide whether to call the
 * procedure's Reset, then sends the head's test print, and advances only when both return 0. Back
 * may record this page's template id as the return page first.
 */
#include "maintenance/adjust/adjust.h"
#include "maintenance/context/page_context.h"

namespace servicetool::adjust {

ResetPrintPage::ResetPrintPage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts, Form form)
    : AdjustPage(context, dialogId, texts), form_(form) {}

bool ResetPrintPage::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    // Cleared on each visit, so a box checked on an earlier pass never triggers a reset.
    if (form_.reset == ResetRule::WhenBoxChecked) SetChecked(kResetBox, false);
    Context().SetWizardButtonsLater(kBackNext);
    OnActivate();
    return result;
}

ui::LRESULT ResetPrintPage::OnWizardBack() {
    if (form_.backRecordsOrigin) Context().SetReturnPage(templateId());
    return form_.backPage;
}

ui::LRESULT ResetPrintPage::OnWizardNext() {
    const bool reset = form_.reset == ResetRule::Always ||
                       (form_.reset == ResetRule::WhenBoxChecked && IsChecked(kResetBox));
    if (reset) {
        if (const int code = Reset(); code != 0) {
            Context().ShowRequestError(code);
            // A failed reset returns here, before any print is sent.
            return -1;
        }
    }
    if (const int code = Context().Requests().SendTestPrint(PrintId()); code != 0) {
        Context().ShowRequestError(code);
        return -1;
    }
    // 0 lets the sheet move to the next page in its order.
    return 0;
}

}  // namespace servicetool::adjust
