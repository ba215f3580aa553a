/*
 * Lets the user pick which head pair a procedure adjusts: the colour pair at index 0 or the FF
 * pair at index 4 of the procedure's done flags. Each activation refreshes both status texts and
 * preselects one option. Next passes the checked pair to the procedure's Choose before moving on.
 */
#include "maintenance/adjust/adjust.h"
#include "maintenance/context/page_context.h"

namespace servicetool::adjust {
namespace {

constexpr int kColorOption = 1011;
constexpr int kFFOption = 1015;
constexpr int kColorStatus = 1001;
constexpr int kFFStatus = 1005;
// The FF option and its status always hide together.
constexpr int kFFRow[] = {kFFOption, kFFStatus};
constexpr HeadChoice kColorPair = 0;
constexpr HeadChoice kFFPair = 4;

}  // namespace

PairChoicePage::PairChoicePage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts,
                               Form form)
    : AdjustPage(context, dialogId, texts), form_(form) {}

bool PairChoicePage::OnInitDialog() {
    AdjustPage::OnInitDialog();
    ShowControls(*this, kFFRow, false);
    return true;
}

// The progress reset marks the FF pair done, so the colour pair is the
// choice in practice.
bool PairChoicePage::OnSetActive() {
    const bool result = AdjustPage::OnSetActive();
    PageContext& context = Context();
    context.SetWizardButtonsLater(kBackNext);
    if (!context.State().HasFFHeads()) ShowControls(*this, kFFRow, false);
    const auto& done = Done();
    SetDoneText(GetDlgItem(kColorStatus), done[kColorPair] != 0);
    SetDoneText(GetDlgItem(kFFStatus), done[kFFPair] != 0);
    // Example: with FF heads, colour done (1) and FF not done (0), FF is checked. If FF is also
    // done, or colour is not, the colour option is checked.
    const bool ff = context.State().HasFFHeads() && done[kColorPair] != 0 && done[kFFPair] == 0;
    SetChecked(kColorOption, !ff);
    SetChecked(kFFOption, ff);
    return result;
}

ui::LRESULT PairChoicePage::OnWizardBack() { return form_.backPage; }

ui::LRESULT PairChoicePage::OnWizardNext() {
    // Anything other than the colour option being checked counts as the FF pair.
    Choose(IsChecked(kColorOption) ? kColorPair : kFFPair);
    if (form_.nextClearsOrigin) Context().SetReturnPage(-1);
    return form_.nextPage;
}

}  // namespace servicetool::adjust
