/*
 * Page 2 of the head V-rating procedure: the user types the selected head's serial number and
 * chooses its rating from a list. Next checks the serial's form for a white or a colour head,
 * writes the serial and then the rating to the printer, and marks the head done. The sheet then
 * goes back to page 1 or, once the procedure is done, to the main page. Outside demo mode Next
 * stays off until the serial edit first changes, and Enter moves between the serial edit and the
 * rating list.
 */
#include <string>

#include "envhelpers/envhelpers.h"
#include "maintenance/pages/page_kit.h"
#include "maintenance/pages/vrating_pages.h"
#include "maintenance/procedure_texts.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "ui/dialogbox.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {
namespace {

// Widening one char at a time is enough, because to_string gives only ASCII digits and '-'.
std::u16string Number(int n) {
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

CVRating2Page::CVRating2Page(PageContext& context) : PropertyPage(qz::res::ThisModule(), kVRating2PageId), context_(context) {
    OnCommand(kSerialEdit, ui::EN_CHANGE, [this] { OnSerialChange(); });
}

CVRating2Page::~CVRating2Page() = default;

void CVRating2Page::DoDataExchange(ui::DataExchange& dx) {
    ui::DDX_Control(dx, kRatingList, ratings_);
    ui::DDX_Control(dx, kSerialEdit, serialEdit_);
    ui::DDX_Text(dx, kHeadName, headName_);
    ui::DDX_Text(dx, kSerialEdit, serial_);
    // The hidden option group: its checked button's offset.
    if (dx.IsSaving()) {
        const int checked = GetCheckedRadioButton(kFirstHiddenOption, kLastHiddenOption);
        // When no button is checked the offset is -1, and loading -1 leaves every button
        // unchecked.
        hiddenOption_ = checked != 0 ? checked - kFirstHiddenOption : -1;
    } else {
        for (int id = kFirstHiddenOption; id <= kLastHiddenOption; ++id) {
            ui::Button(GetDlgItem(id).widget())
                .SetCheck(id - kFirstHiddenOption == hiddenOption_ ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        }
    }
}

bool CVRating2Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    context_.SetBoldFont(GetDlgItem(kVRating2StepTitle));
    SetPageTexts(*this, {{kVRating2StepTitle, IDS_STEP_2},
                         {kVRating2Heading, IDS_VR_INFO_HEADING},
                         {kVRating2Text, IDS_VR_INFO_TEXT},
                         {kRatingLabel, IDS_VR_RATING_LABEL},
                         {kSerialLabel, IDS_VR_SERIAL_LABEL},
                         {kHeadLabel, IDS_VR_HEAD_LABEL}});
    // Inserted at the end, so the sorted list keeps numeric order.
    for (int rating = kMinVRating; rating <= kMaxVRating; ++rating) ratings_.InsertString(-1, Number(rating));
    // A rating's list index is the rating minus kMinVRating.
    ratings_.SetCurSel(kInitialVRating - kMinVRating);
    return true;
}

void CVRating2Page::ShowSelectedHead() {
    std::u16string name;
    envhelpers::LoadLangString(maintenance::HeadNameString(context_.State().GetVRatingHead()), name);
    GetDlgItem(kHeadName).SetWindowText(name);
    // UpdateData(true) saves the controls into the members; OnSetActive then overwrites serial_
    // before loading the members back into the controls.
    UpdateData(true);
}

bool CVRating2Page::OnSetActive() {
    // Reset so that the first change to the serial enables Next again.
    edited_ = 0;
    ShowSelectedHead();
    if (IsDemoMode()) {
        context_.SetWizardButtonsLater(kBack | kNext);
        // Demo mode enables Next at once and fills in a serial chosen by the head's colour.
        serial_ = context_.State().VRatingHeadIsWhite() ? u"6WA1234" : u"6CA1234";
    } else {
        context_.SetWizardButtonsLater(kBack);
        serial_.clear();
    }
    // A stored rating outside the list's range would leave it without a
    // selection, and Next would then send 0: such a rating shows "9".
    const int rating = context_.State().GetHeadVRating();
    const bool listed = rating >= kMinVRating && rating <= kMaxVRating;
    ratings_.SetCurSel((listed ? rating : kInitialVRating) - kMinVRating);
    UpdateData(false);
    return true;
}

void CVRating2Page::OnSerialChange() {
    // A serial pasted with its rating ("6CA1234 12"): the serial stays in the
    // edit, the rating is chosen in the list.
    const std::u16string text = serialEdit_.GetWindowText();
    if (const std::size_t blank = text.find(u' '); blank != std::u16string::npos) {
        serialEdit_.SetWindowText(text.substr(0, blank));
        ratings_.SelectString(0, text.substr(blank + 1));
        ratings_.SetFocus();
    }
    // Only the first change posts Back and Next; later edits post nothing.
    if (edited_ == 0) {
        edited_ = 1;
        context_.SetWizardButtonsLater(kBack | kNext);
    }
}

bool CVRating2Page::PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (message == ui::WM_KEYDOWN && wParam == ui::VK_RETURN) {
        const ui::HWND focus = ui::GetFocus();
        if (focus != nullptr && focus == ui::HwndOf(serialEdit_)) {
            int start = 0;
            int end = 0;
            serialEdit_.GetSel(start, end);
            // With no text selected, Enter moves to the rating list. With text selected, as after
            // SelectSerial, Enter passes on to the page's default handling.
            if (start == end) {
                ratings_.SetFocus();
                return true;  // not the sheet's Next
            }
        } else if (focus != nullptr && focus == ui::HwndOf(ratings_)) {
            // Enter in the rating list returns to the serial edit with all its text selected.
            SelectSerial();
            return true;
        }
    }
    return PropertyPage::PreTranslateMessage(message, wParam, lParam);
}

void CVRating2Page::SelectSerial() {
    GotoDlgCtrl(serialEdit_);
    // Selecting all the text lets the user retype the serial at once, and makes the next Enter in
    // the edit pass on.
    serialEdit_.SetSel(0, -1);
}

// Returns 0 when the serial was written. A wrong form gives kSerialFormWrong without any request;
// otherwise the write's own result is returned.
int CVRating2Page::CheckSerial(const std::u16string& serial) {
    const std::u16string stored = maintenance::NormaliseHeadSerial(serial);
    if (!maintenance::IsHeadSerialFor(stored, context_.State().VRatingHeadIsWhite())) return kSerialFormWrong;
    return context_.Requests().WriteHeadSerial(stored);
}

ui::LRESULT CVRating2Page::OnWizardBack() { return kVRating1PageId; }

ui::LRESULT CVRating2Page::OnWizardNext() {
    UpdateData(true);
    if (const int result = CheckSerial(serial_); result != 0) {
        context_.ShowRequestError(result);
        SelectSerial();
        return -1;
    }
    const int index = ratings_.GetCurSel();
    // With no list selection, the initial rating is written.
    const int rating = index >= 0 ? index + kMinVRating : kInitialVRating;
    if (const int result = context_.Requests().WriteHeadVRating(rating); result != 0) {
        context_.ShowRequestError(result);
        return -1;
    }
    // The head is marked done first. While the procedure is not done, the sheet returns to page 1,
    // which preselects the next head not yet done.
    context_.State().MarkVRatingDone();
    if (!context_.State().IsVRatingDone()) return kVRating1PageId;
    wizardkit::ShowInfo(IDS_VR_COMPLETE, this);
    return kMainPageId;
}


}  // namespace servicetool
