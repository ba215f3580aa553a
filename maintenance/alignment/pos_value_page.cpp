// Page 115: the X and Y of the square where no white shows, checked against
// the printer's adjustable range and written.
#include <string>

#include "envhelpers/envhelpers.h"
#include "maintenance/alignment/alignment.h"
#include "maintenance/context/page_context.h"
#include "maintenance/context/printer_read.h"
#include "maintenance/strings.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/modal.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr int kYList = 1091;
constexpr int kXList = 1092;
constexpr int kSteps = 6;  // "6" first, "-6" last: index i is the value 6 - i

constexpr TextRow kTexts[] = {
    {1085, IDS_STEP_4, true},
    {1086, IDS_VALUE_CONFIRM_RESULT},
    {1087, IDS_POS_FIND_SQUARE},
    {1088, IDS_CLICK_NEXT},
    {1089, IDS_POS_Y_RANGE},
    {1090, IDS_POS_X_RANGE},
    {adjust::kExampleButton, IDS_SEE_EXAMPLE},
};

// The printer keeps the pair's X offset as R + 64 in 0 ... 127 of its own
// units; the new X adds to what it has. The sum is taken as unsigned, so a
// negative one fails too.
bool InRange(int r, int x) { return static_cast<unsigned>(r + x + 64) <= 127; }

}  // namespace

CPos4Page::CPos4Page(PageContext& context)
    : ValuePage(context, kPos4PageId, kTexts, {.resultPage = kPos6PageId, .instructionPage = kPos3PageId}) {}

bool CPos4Page::OnInitDialog() {
    ValuePage::OnInitDialog();
    for (int id : {kYList, kXList}) {
        ui::ComboBox list(GetDlgItem(id).widget());
        for (int value = kSteps; value >= -kSteps; --value) {
            const std::string text = std::to_string(value);
            list.AddString(std::u16string(text.begin(), text.end()));
        }
        list.SetCurSel(kSteps);
    }
    return true;
}

void CPos4Page::ResetValues() {
    for (int id : {kYList, kXList}) ui::ComboBox(GetDlgItem(id).widget()).SetCurSel(kSteps);
}

int CPos4Page::Value(int id) const { return kSteps - ui::ComboBox(GetDlgItem(id).widget()).GetCurSel(); }

// Reads the pair's present offsets, refuses an X that would leave the range
// (nothing written), then writes; the wait cursor ends on every way out.
// After a write the printer may have taken unanswered, the offsets read tell
// whether it did.
ui::LRESULT CPos4Page::OnWizardNext() {
    ui::WaitCursor wait;
    PageContext& context = Context();
    int first = 0;
    int second = 0;
    if (!ReadOrStay(context, context.Requests().ReadAlignment(first, second))) return -1;
    // The printer adds what it is sent: a write it took without answering
    // is not sent again, and the user checks it with the next print.
    if (context.Requests().EarlierAlignmentTaken(first, second)) {
        wizardkit::ShowInfo(IDS_ALIGNMENT_TAKEN, nullptr);
        return AfterWrite();
    }
    if (!InRange(second, Value(kXList))) {
        std::u16string text;
        envhelpers::LoadLangString(IDS_POS_OUT_OF_RANGE, text);
        const wizardkit::WizardApp* app = wizardkit::WizardApp::Current();
        ui::MessageBox(&context.Window(), text, app != nullptr ? std::u16string_view(app->BoxCaption()) : std::u16string_view(),
                       ui::MB_OK | ui::MB_ICONSTOP);
        return -1;
    }
    return ValuePage::OnWizardNext();
}

// The sheet doubles both: x = 2X, y = -2Y.
int CPos4Page::WriteValues() { return Context().Requests().WriteAlignment(-Value(kYList), Value(kXList)); }

void CPos4Page::OpenExample() {
    CPosExam1Dlg example(Context().State().GetPosBackground(), this);
    example.DoModal();
}

}  // namespace servicetool
