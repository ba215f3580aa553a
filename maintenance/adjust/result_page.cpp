#include "maintenance/adjust/adjust.h"
#include "maintenance/src/sheet.h"
#include "maintenance/strings.h"
#include "wizardkit/wizardkit.h"

namespace servicetool::adjust {

ResultPage::ResultPage(CRuloSheet& sheet, std::uint16_t dialogId, std::span<const TextRow> texts, Form form)
    : AdjustPage(sheet, dialogId, texts), form_(form) {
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
    SetTexts(*this, kAnswerTexts, &Sheet());
    return true;
}

bool ResultPage::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    Sheet().SetWizardButtonsLater(kBack);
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
    CRuloSheet& sheet = Sheet();
    (sheet.*completion.markDone)();
    if ((sheet.*completion.allDone)()) {
        wizardkit::ShowInfo(completion.completeText, this);
        return kMainPageId;
    }
    if (completion.returnPage != -1) sheet.SetReturnPage(completion.returnPage);
    return completion.nextPage;
}

void ResultPage::Answer(bool yes) {
    Buttons(yes ? kBackNext : kBack);
    GetDlgItem(kReadjustButton).ShowWindow(yes ? ui::SW_HIDE : ui::SW_SHOW);
    GetDlgItem(form_.clickNextLabel).ShowWindow(yes ? ui::SW_SHOW : ui::SW_HIDE);
}

void ResultPage::Buttons(unsigned flags) {
    if (form_.answersAtOnce) {
        Sheet().SetWizardButtons(flags);
    } else {
        Sheet().SetWizardButtonsLater(flags);
    }
}

void ResultPage::Restart(std::uint16_t page) {
    Sheet().SetReturnPage(templateId());
    Sheet().GotoPage(page);
}

}  // namespace servicetool::adjust
