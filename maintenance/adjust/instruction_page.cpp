/*
 * InstructionPage shows the buttons it was built with, delayed, then runs the procedure's hook.
 * CheckPrintPage reuses it with Next only.
 */
#include "maintenance/adjust/adjust.h"
#include "maintenance/context/page_context.h"

namespace servicetool::adjust {

InstructionPage::InstructionPage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts,
                                 unsigned buttons)
    : AdjustPage(context, dialogId, texts), buttons_(buttons) {}

bool InstructionPage::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    Context().SetWizardButtonsLater(buttons_);
    OnActivate();
    return result;
}

// -1 keeps the page, so Back never leaves it.
ui::LRESULT CheckPrintPage::OnWizardBack() { return -1; }

}  // namespace servicetool::adjust
