/*
 * Shared flow of a page where the user enters values read off a print. Activation records the
 * origin, resets the inputs and runs the subclass hook. Back depends on that origin. Next writes
 * the values before leaving.
 */
#include "maintenance/adjust/adjust.h"
#include "maintenance/context/page_context.h"

namespace servicetool::adjust {

ValuePage::ValuePage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts, Form form)
    : AdjustPage(context, dialogId, texts), form_(form) {
    OnCommand(kExampleButton, ui::BN_CLICKED, [this] { OpenExample(); });
}

bool ValuePage::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    Context().SetWizardButtonsLater(kBackNext);
    origin_ = Context().GetReturnPage();
    // Later pages then read -1 as their origin.
    if (form_.clearsOrigin) Context().SetReturnPage(-1);
    ResetValues();
    OnActivate();
    return result;
}

ui::LRESULT ValuePage::OnWizardBack() {
    // Coming from the result page leads Back there; any other origin leads to the instruction
    // page.
    return origin_ == form_.resultPage ? form_.resultPage : form_.instructionPage;
}

ui::LRESULT ValuePage::OnWizardNext() {
    if (const int code = WriteValues(); code != 0) {
        Context().ShowRequestError(code);
        // -1 keeps the wizard on this page.
        return -1;
    }
    return AfterWrite();
}

}  // namespace servicetool::adjust
