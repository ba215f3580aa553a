// Page 150: the pair to adjust, with each pair's Done mark.
#include "maintenance/samecolour/samecolour.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

// One row per pair: its option, its status text and its HeadChoice.
struct PairRow {
    int option;
    int status;
    HeadChoice pair;
};
constexpr PairRow kRows[] = {{1011, 1001, 0}, {1013, 1003, 2}, {1015, 1005, 4}};
constexpr std::size_t kFFRow = 2;
constexpr int kFFControls[] = {1015, 1005};

constexpr TextRow kTexts[] = {
    {1070, IDS_STEP_2, true},
    {1071, IDS_SAME_SELECT_HEAD},
    {1072, IDS_PREPARE_SHEETS},
    {1011, IDS_GROUP_COLOR},
    {1013, IDS_GROUP_WHITE},
    {1015, IDS_GROUP_FF},
};

}  // namespace

CSame1Page::CSame1Page(PageContext& context) : AdjustPage(context, kSame1PageId, kTexts) {}

// The FF row shows exactly when the printer has FF heads, so that a hidden
// option is never offered. The first pair not done is checked every time,
// also after Back from 151; with every pair done, the colour pair.
bool CSame1Page::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    PageContext& context = Context();
    context.SetWizardButtonsLater(adjust::kBackNext);
    origin_ = context.GetReturnPage();
    context.SetReturnPage(-1);
    const bool ff = context.State().HasFFHeads();
    adjust::ShowControls(*this, kFFControls, ff);
    const std::size_t pairs = ff ? std::size(kRows) : kFFRow;
    const auto& done = context.State().SameDone();
    std::size_t offer = 0;
    bool found = false;
    for (std::size_t i = 0; i < pairs; ++i) {
        const bool isDone = done[static_cast<std::size_t>(kRows[i].pair)] != 0;
        adjust::SetDoneText(GetDlgItem(kRows[i].status), isDone);
        if (!isDone && !found) {
            offer = i;
            found = true;
        }
    }
    for (std::size_t i = 0; i < std::size(kRows); ++i) SetChecked(kRows[i].option, i == offer);
    return result;
}

ui::LRESULT CSame1Page::OnWizardBack() { return origin_ == kSame6PageId ? kSame6PageId : kSame0PageId; }

ui::LRESULT CSame1Page::OnWizardNext() {
    HeadChoice pair = kRows[kFFRow].pair;
    for (std::size_t i = 0; i < kFFRow; ++i) {
        if (IsChecked(kRows[i].option)) {
            pair = kRows[i].pair;
            break;
        }
    }
    Context().State().SetSameHead(pair);
    return kSame2PageId;
}

}  // namespace servicetool
