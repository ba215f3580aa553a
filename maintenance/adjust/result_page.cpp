/*
 * Drives the last page of a procedure. Each activation clears both answers, hides Re-adjust and
 * the click-Next label, and shows only Back. Yes and No update the buttons and those two controls
 * through Answer. Next after Yes calls the procedure's Complete, which may use CompleteItem to
 * mark the current item done and pick the next page.
 */
#include "maintenance/adjust/adjust.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "wizardkit/wizardkit.h"

namespace servicetool::adjust {

ResultPage::ResultPage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts, Form form)
    : AdjustPage(context, dialogId, texts), form_(form) {
    OnCommand(kYesOption, ui::BN_CLICKED, [this] { Answer(true); });
    OnCommand(kNoOption, ui::BN_CLICKED, [this] { Answer(false); });
    OnCommand(kReadjustButton, ui::BN_CLICKED, [this] { Restart(form_.valuePage); });
    OnCommand(kRestartButton, ui::BN_CLICKED, [this] { Restart(form_.restartPage); });
    OnCommand(kExampleButton, ui::BN_CLICKED, [this] { OpenExample(); });
}

bool ResultPage::OnInitDialog() {
    AdjustPage::OnInitDialog();
    static constexpr TextRow kAnswerTexts[] = {
        {kYesOption, IDS_YES},
        {kNoOption, IDS_NO},
        {kExampleButton, IDS_SEE_EXAMPLE},
        {kReadjustButton, IDS_READJUST},
    };
    // Applied after the page's own table, so these shared texts win for any control both tables
    // name.
    SetTexts(*this, kAnswerTexts, &Context());
    return true;
}

bool ResultPage::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    Context().SetWizardButtonsLater(kBack);
    // Both answers are cleared, so a Yes from an earlier pass cannot leave Next usable.
    SetChecked(kYesOption, false);
    SetChecked(kNoOption, false);
    GetDlgItem(kReadjustButton).ShowWindow(ui::SW_HIDE);
    GetDlgItem(form_.clickNextLabel).ShowWindow(ui::SW_HIDE);
    OnActivate();
    return result;
}

// Next shows only after Yes; Enter cannot reach it otherwise, and the check
// keeps it so.
ui::LRESULT ResultPage::OnWizardNext() { return IsChecked(kYesOption) ? Complete() : -1; }

ui::LRESULT ResultPage::CompleteItem(const Completion& completion) {
    PageContext& context = Context();
    ProcedureState& state = context.State();
    (state.*completion.markDone)();
    if ((state.*completion.allDone)()) {
        wizardkit::ShowInfo(completion.completeText, this);
        return kMainPageId;
    }
    // With -1 the sheet's return page stays as it was.
    if (completion.returnPage != -1) context.SetReturnPage(completion.returnPage);
    return completion.nextPage;
}

void ResultPage::Answer(bool yes) {
    // No leaves only Back, so Next cannot be reached until Yes is chosen.
    Buttons(yes ? kBackNext : kBack);
    GetDlgItem(kReadjustButton).ShowWindow(yes ? ui::SW_HIDE : ui::SW_SHOW);
    GetDlgItem(form_.clickNextLabel).ShowWindow(yes ? ui::SW_SHOW : ui::SW_HIDE);
}

void ResultPage::Buttons(unsigned flags) {
    if (form_.answersAtOnce) {
        Context().SetWizardButtons(flags);
    } else {
        Context().SetWizardButtonsLater(flags);
    }
}

void ResultPage::Restart(std::uint16_t page) {
    // The return page is set before the jump, so the page reached already sees this page as its
    // origin.
    Context().SetReturnPage(templateId());
    Context().GotoPage(page);
}

}  // namespace servicetool::adjust
