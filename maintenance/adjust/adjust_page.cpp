/*
 * Implements the base page every adjustment step derives from. It keeps the shared context, the
 * page's text table and the picture it shows. OnInitDialog runs the property page's own setup
 * first, then fills the controls from the table. The check and text helpers wrap controls looked
 * up by id.
 */
#include "maintenance/adjust/adjust.h"

#include "envhelpers/envhelpers_ui.h"
#include "maintenance/context/page_context.h"
#include "platform/resources.h"

namespace servicetool::adjust {

AdjustPage::AdjustPage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts)
    : PropertyPage(qz::res::ThisModule(), dialogId), context_(context), texts_(texts) {}

AdjustPage::~AdjustPage() = default;

bool AdjustPage::OnInitDialog() {
    PropertyPage::OnInitDialog();
    // The context is passed so the bold rows of the table can take the sheet's bold font.
    SetTexts(*this, texts_, &context_);
    return true;
}

// The bitmap is a shared value: the one the control showed before goes with
// its last holder.
void AdjustPage::ShowPicture(std::uint16_t bitmapId) {
    // The bitmap is kept in picture_, so the control's image lasts as long as the page holds it.
    picture_ = ui::LoadBitmap(module(), bitmapId);
    ui::Static(GetDlgItem(kPictureControl).widget()).SetBitmap(picture_);
}

void AdjustPage::SetText(int control, std::uint32_t stringId) {
    envhelpers::SetLangText(GetDlgItem(control), stringId);
}

bool AdjustPage::IsChecked(int control) const {
    return ui::Button(GetDlgItem(control).widget()).GetCheck() == ui::BST_CHECKED;
}

void AdjustPage::SetChecked(int control, bool checked) {
    ui::Button(GetDlgItem(control).widget()).SetCheck(checked ? ui::BST_CHECKED : ui::BST_UNCHECKED);
}

}  // namespace servicetool::adjust
