#include "maintenance/adjust/adjust.h"

#include "envhelpers/envhelpers_ui.h"
#include "maintenance/strings.h"
#include "platform/resources.h"

namespace servicetool::adjust {

ExampleDialog::ExampleDialog(std::uint16_t templateId, std::span<const TextRow> texts, ui::Wnd* parent)
    : Dialog(qz::res::ThisModule(), templateId, parent), texts_(texts) {}

// The caption stays the template's, the same in every language.
bool ExampleDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    SetTexts(*this, texts_, context_);
    envhelpers::SetLangText(GetDlgItem(ui::IDOK), IDS_CLOSE);
    return true;
}

}  // namespace servicetool::adjust
