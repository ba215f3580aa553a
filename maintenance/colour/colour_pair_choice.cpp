// Page 512: the pair to adjust, with each pair's Done mark.
#include "colour.h"
#include "maintenance/strings.h"
#include "sheet.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr int kColorOption = 1011;
constexpr int kFFOption = 1015;
constexpr int kColorStatus = 1001;
constexpr int kFFStatus = 1005;
constexpr int kFFRow[] = {kFFOption, kFFStatus};
constexpr HeadChoice kColorPair = 0;
constexpr HeadChoice kFFPair = 4;

constexpr TextRow kTexts[] = {
    {1070, IDS_STEP_2, true},
    {1071, IDS_COLOR_SELECT_HEAD},
    {1072, IDS_COLOR_PREPARE_PAPER},
    {kColorOption, IDS_GROUP_COLOR},
    {kFFOption, IDS_GROUP_FF},
};

}  // namespace

CColor0Page::CColor0Page(CRuloSheet& sheet) : AdjustPage(sheet, 512, kTexts) {}

bool CColor0Page::OnInitDialog() {
    AdjustPage::OnInitDialog();
    adjust::ShowControls(*this, kFFRow, false);
    return true;
}

// The FF option is checked only when the colour pair is done and the FF pair
// is not, which the preset FF mark rules out in practice.
bool CColor0Page::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    CRuloSheet& sheet = Sheet();
    sheet.SetWizardButtonsLater(adjust::kBackNext);
    if (!sheet.HasFFHeads()) adjust::ShowControls(*this, kFFRow, false);
    const auto& done = sheet.ColorDone();
    adjust::SetDoneText(GetDlgItem(kColorStatus), done[kColorPair] != 0);
    adjust::SetDoneText(GetDlgItem(kFFStatus), done[kFFPair] != 0);
    const bool ff = sheet.HasFFHeads() && done[kColorPair] != 0 && done[kFFPair] == 0;
    SetChecked(kColorOption, !ff);
    SetChecked(kFFOption, ff);
    return result;
}

ui::LRESULT CColor0Page::OnWizardBack() { return 159; }

ui::LRESULT CColor0Page::OnWizardNext() {
    Sheet().SetColorHead(IsChecked(kColorOption) ? kColorPair : kFFPair);
    return 160;
}

}  // namespace servicetool
