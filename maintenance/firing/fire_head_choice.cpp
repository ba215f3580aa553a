// Page 104: the head to adjust, with each head's Done mark.
#include "maintenance/firing/firing.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr int kFirstOption = 1011;  // 1011 + HeadChoice
constexpr int kFirstStatus = 1001;  // 1001 + HeadChoice
constexpr int kFFRows[] = {1015, 1016, 1005, 1006};

constexpr TextRow kTexts[] = {
    {1110, IDS_STEP_2, true},
    {1111, IDS_FIRE_SELECT_HEAD},
    {1112, IDS_PREPARE_SHEETS},
    {1011, IDS_HEAD_COLOR_A},
    {1012, IDS_HEAD_COLOR_B},
    {1013, IDS_HEAD_WHITE_A},
    {1014, IDS_HEAD_WHITE_B},
    {1015, IDS_HEAD_FF_A},
    {1016, IDS_HEAD_FF_B},
};

}  // namespace

CFire1Page::CFire1Page(PageContext& context) : AdjustPage(context, kFire1PageId, kTexts) {}

// Coming back from 105 (Back) or from 109 (Return to Step 2) keeps the head
// the user chose; otherwise the first head not yet done is offered. Only the
// printer's heads are marked and offered, so a hidden option is never checked.
bool CFire1Page::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    PageContext& context = Context();
    context.SetWizardButtonsLater(adjust::kBackNext);
    adjust::ShowControls(*this, kFFRows, context.State().HasFFHeads());
    const int heads = context.State().GetHeadPairCount();
    const auto& done = context.State().FireDone();
    for (int i = 0; i < heads; ++i) adjust::SetDoneText(GetDlgItem(kFirstStatus + i), done[i] != 0);
    origin_ = context.GetReturnPage();
    context.SetReturnPage(-1);
    const int checked = CheckedHead();
    if ((origin_ == kFire2PageId || origin_ == kFire6PageId) && checked >= 0 && checked < heads) return result;
    int offer = 0;
    for (int i = 0; i < heads; ++i) {
        if (done[i] == 0) {
            offer = i;
            break;
        }
    }
    for (int i = 0; i < kHeadChoiceCount; ++i) SetChecked(kFirstOption + i, i == offer);
    return result;
}

ui::LRESULT CFire1Page::OnWizardBack() { return origin_ == kFire6PageId ? kFire6PageId : kFire0PageId; }

ui::LRESULT CFire1Page::OnWizardNext() {
    const int head = CheckedHead();
    if (head < 0) return -1;
    Context().State().SetFireHead(head);
    return kFire2PageId;
}

int CFire1Page::CheckedHead() const {
    for (int i = 0; i < kHeadChoiceCount; ++i) {
        if (IsChecked(kFirstOption + i)) return i;
    }
    return -1;
}

}  // namespace servicetool
