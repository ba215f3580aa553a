// Page 107: the number of the smoothest pattern, written as the firing value.
#include <array>
#include <string>

#include "maintenance/firing/fire_head.h"
#include "maintenance/firing/firing.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "ui/controls.h"

namespace servicetool {
namespace {

using adjust::TextRow;

// The lists of the four values a, b, c, d the sheet writes. Only 1029 shows;
// the other three stay at "5" and write 0.
constexpr std::array<int, 4> kLists = {1031, 1032, 1030, 1029};
constexpr int kLabel = 1025;
constexpr int kNeutral = 4;  // "5"

constexpr TextRow kTexts[] = {
    {1124, IDS_STEP_5, true},
    {1125, IDS_FIRE_VALUE_HEADING},
    {1126, IDS_FIND_SMOOTHEST},
    {1127, IDS_CLICK_NEXT},
    {adjust::kExampleButton, IDS_SEE_EXAMPLE},
};

}  // namespace

CFire4Page::CFire4Page(PageContext& context)
    : ValuePage(context, kFire4PageId, kTexts, {.resultPage = kFire6PageId, .instructionPage = kFire3PageId}) {}

void CFire4Page::OnActivate() { GetDlgItem(kLabel).SetWindowText(firing::TextsOf(Context()).valueLabel); }

void CFire4Page::ResetValues() {
    for (int id : kLists) {
        ui::ComboBox list(GetDlgItem(id).widget());
        list.ResetContent();
        for (char16_t digit = u'1'; digit <= u'9'; ++digit) list.AddString(std::u16string(1, digit));
        list.SetCurSel(kNeutral);
    }
}

// Index s of pattern s + 1; pattern 5 is the value the head has now, so the
// value written is 4 - s (the sheet doubles it: pattern 1 gives +8, 9 gives -8).
int CFire4Page::WriteValues() {
    std::array<int, 4> v{};
    for (std::size_t i = 0; i < kLists.size(); ++i) v[i] = 4 - ui::ComboBox(GetDlgItem(kLists[i]).widget()).GetCurSel();
    return Context().Requests().WriteFiring(v[0], v[1], v[2], v[3]);
}

void CFire4Page::OpenExample() {
    CFireExam1Dlg example(this);
    example.DoModal();
}

}  // namespace servicetool
