/*
 * Page 1 of the head V-rating procedure: the user picks a head pair, and each pair's done or
 * not-done status is shown beside it. Heads from kFirstFFHead on appear only when the state
 * reports FF heads. Next reads the heads' ratings from the printer into the state and stores the
 * checked head for page 2 to use. Page 2 returns here until the state reports the procedure done.
 */
#include <array>

#include "maintenance/pages/page_kit.h"
#include "maintenance/pages/vrating_pages.h"
#include "maintenance/context/page_context.h"
#include "maintenance/context/printer_read.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

// The ratings a head keeps when the printer tells none (demo mode).
constexpr std::array<int, kHeadChoiceCount> kPresetRatings{6, 6, 9, 9, 12, 12};
constexpr int kFirstFFHead = 4;

}  // namespace

CVRating1Page::CVRating1Page(PageContext& context) : PropertyPage(qz::res::ThisModule(), kVRating1PageId), context_(context) {}

CVRating1Page::~CVRating1Page() = default;

bool CVRating1Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    context_.SetBoldFont(GetDlgItem(kVRating1StepTitle));
    SetPageTexts(*this, {{kVRating1StepTitle, IDS_STEP_1},
                         {kVRating1Heading, IDS_VR_SELECT_HEADING},
                         {kVRating1Text, IDS_VR_SELECT_TEXT}});
    for (HeadChoice head = 0; head < kHeadChoiceCount; ++head) {
        SetPageTexts(*this, {{kFirstHeadOption + head, maintenance::HeadNameString(head)}});
    }
    return true;
}

bool CVRating1Page::OnSetActive() {
    context_.SetWizardButtonsLater(kBack | kNext);
    const bool ff = context_.State().HasFFHeads();
    for (HeadChoice head = kFirstFFHead; head < kHeadChoiceCount; ++head) {
        GetDlgItem(kFirstHeadOption + head).ShowWindow(ff ? ui::SW_SHOW : ui::SW_HIDE);
        GetDlgItem(kFirstHeadStatus + head).ShowWindow(ff ? ui::SW_SHOW : ui::SW_HIDE);
    }
    // The first head pair not yet done is preselected. For example, with two pairs and done {1,
    // 0}, head 1 is checked; when every pair is done, head 0 is checked.
    const int count = context_.State().GetHeadPairCount();
    const auto& done = context_.State().VRatingDone();
    HeadChoice first = 0;
    while (first < count && done[first] != 0) ++first;
    if (first == count) first = 0;
    for (HeadChoice head = 0; head < kHeadChoiceCount; ++head) {
        ui::Button(GetDlgItem(kFirstHeadOption + head).widget())
            .SetCheck(head == first ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        if (head < count) {
            SetPageTexts(*this, {{kFirstHeadStatus + head, done[head] != 0 ? IDS_DONE : IDS_NOT_DONE}});
        }
    }
    return PropertyPage::OnSetActive();
}

ui::LRESULT CVRating1Page::OnWizardBack() { return kMainPageId; }

ui::LRESULT CVRating1Page::OnWizardNext() {
    // The preset ratings stay in the array when the printer tells none; a failed read keeps the
    // sheet on this page.
    std::array<int, kHeadChoiceCount> ratings = kPresetRatings;
    if (!ReadOrStay(context_, context_.Requests().ReadHeadVRatings(ratings))) return -1;
    context_.State().SetHeadVRatings(ratings);
    // GetCheckedRadioButton gives 0 when no button is checked, which falls back to head 0.
    const int checked = GetCheckedRadioButton(kFirstHeadOption, kFirstHeadOption + kHeadChoiceCount - 1);
    context_.State().SetVRatingHead(checked != 0 ? checked - kFirstHeadOption : 0);
    return kVRating2PageId;
}


}  // namespace servicetool
