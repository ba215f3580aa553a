#include "maintenance/adjust/adjust.h"
#include "maintenance/src/sheet.h"

namespace servicetool::adjust {

ValuePage::ValuePage(CRuloSheet& sheet, std::uint16_t dialogId, std::span<const TextRow> texts, Form form)
    : AdjustPage(sheet, dialogId, texts), form_(form) {
    OnCommand(kExampleButton, ui::BN_CLICKED, [this] { OpenExample(); });
}

bool ValuePage::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    Sheet().SetWizardButtonsLater(kBackNext);
    origin_ = Sheet().GetReturnPage();
    if (form_.clearsOrigin) Sheet().SetReturnPage(-1);
    ResetValues();
    OnActivate();
    return result;
}

ui::LRESULT ValuePage::OnWizardBack() {
    return origin_ == form_.resultPage ? form_.resultPage : form_.instructionPage;
}

ui::LRESULT ValuePage::OnWizardNext() {
    if (const int code = WriteValues(); code != 0) {
        Sheet().ShowRequestError(code);
        return -1;
    }
    return AfterWrite();
}

}  // namespace servicetool::adjust
