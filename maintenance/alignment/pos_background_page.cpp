// Page 112: the background of the check pattern.
#include "maintenance/alignment/alignment.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr int kShirtOption = 1009;
constexpr int kPaperOption = 1010;

constexpr TextRow kTexts[] = {
    {1070, IDS_STEP_1, true},
    {1071, IDS_POS_BACKGROUND_HEADING},
    {1072, IDS_POS_BACKGROUND_TEXT},
    {kShirtOption, IDS_POS_TSHIRT},
    {kPaperOption, IDS_POS_BLACK_PAPER},
};

}  // namespace

CPos1Page::CPos1Page(PageContext& context) : AdjustPage(context, kPos1PageId, kTexts) {}

bool CPos1Page::OnInitDialog() {
    AdjustPage::OnInitDialog();
    GetDlgItem(kShirtOption).EnableWindow(false);
    SetChecked(kPaperOption, true);
    return true;
}

// Back from 113 and the ways back from 117 keep the user's background; every
// other entry is a fresh start on black paper.
bool CPos1Page::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    PageContext& context = Context();
    context.SetWizardButtonsLater(adjust::kBackNext);
    origin_ = context.GetReturnPage();
    context.SetReturnPage(-1);
    if (origin_ != kPos2PageId && origin_ != kPos6PageId) {
        SetChecked(kPaperOption, true);
        SetChecked(kShirtOption, false);
    }
    return result;
}

ui::LRESULT CPos1Page::OnWizardBack() { return origin_ == kPos6PageId ? kPos6PageId : kMainPageId; }

ui::LRESULT CPos1Page::OnWizardNext() {
    Context().State().SetPosBackground(IsChecked(kPaperOption) ? 1 : 0);
    return kPos2PageId;
}

}  // namespace servicetool
