#include "maintenance/adjust/adjust.h"
#include "maintenance/src/sheet.h"

namespace servicetool::adjust {

InstructionPage::InstructionPage(CRuloSheet& sheet, std::uint16_t dialogId, std::span<const TextRow> texts,
                                 unsigned buttons)
    : AdjustPage(sheet, dialogId, texts), buttons_(buttons) {}

bool InstructionPage::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    Sheet().SetWizardButtonsLater(buttons_);
    OnActivate();
    return result;
}

}  // namespace servicetool::adjust
