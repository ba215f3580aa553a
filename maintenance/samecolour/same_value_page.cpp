// Page 153: the number X of the pattern whose lines are evenly spaced,
// -8 ... +8, written to the pair as it is.
#include "maintenance/samecolour/samecolour.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "ui/app.h"
#include "ui/controls.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr int kList = 1092;
constexpr int kSteps = 8;  // "+8" first, "-8" last: index i is the value 8 - i

constexpr TextRow kTexts[] = {
    {1085, IDS_STEP_5, true},
    {1086, IDS_VALUE_CONFIRM_RESULT},
    {1087, IDS_FIND_SMOOTHEST},
    {1088, IDS_CLICK_NEXT},
    {1090, IDS_SAME_X_RANGE},
    {adjust::kExampleButton, IDS_SEE_EXAMPLE},
};

}  // namespace

CSame4Page::CSame4Page(PageContext& context)
    : ValuePage(context, kSame4PageId, kTexts, {.resultPage = kSame6PageId, .instructionPage = kSame3PageId}) {}

bool CSame4Page::OnInitDialog() {
    ValuePage::OnInitDialog();
    ui::ComboBox list(GetDlgItem(kList).widget());
    for (int value = kSteps; value >= -kSteps; --value) list.AddString(adjust::SignedEntry(value));
    list.SetCurSel(kSteps);
    return true;
}

void CSame4Page::ResetValues() { ui::ComboBox(GetDlgItem(kList).widget()).SetCurSel(kSteps); }

// The wait cursor ends on every way out.
ui::LRESULT CSame4Page::OnWizardNext() {
    ui::WaitCursor wait;
    return ValuePage::OnWizardNext();
}

int CSame4Page::WriteValues() {
    return Context().Requests().WriteSamePosition(kSteps - ui::ComboBox(GetDlgItem(kList).widget()).GetCurSel());
}

void CSame4Page::OpenExample() {
    CSameExam1Dlg example(this);
    example.DoModal();
}

}  // namespace servicetool
