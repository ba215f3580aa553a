// Page 162: the number of the most uniform patch, -4 ... +4, written to the
// pair as the value and its negation.
#include <array>
#include <string>

#include "maintenance/colour/colour.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "ui/controls.h"

namespace servicetool {
namespace {

using adjust::TextRow;

// Only 1029 shows; the other three are filled and read like it, and unused.
constexpr std::array<int, 4> kLists = {1029, 1030, 1031, 1032};
constexpr int kSteps = 4;  // patches either side of "0"

constexpr TextRow kTexts[] = {
    {1124, IDS_STEP_4, true},
    {1126, IDS_COLOR_SELECT_DENSITY},
    {1127, IDS_CLICK_NEXT},
    {1025, IDS_COLOR_RANGE},
    {adjust::kExampleButton, IDS_SEE_EXAMPLE},
};

}  // namespace

CColor4Page::CColor4Page(PageContext& context)
    : ValuePage(context, kColor4PageId, kTexts, {.resultPage = kColor6PageId, .instructionPage = kColor3PageId}) {}

void CColor4Page::OnActivate() {
    SetText(1125, Context().State().ColorHeadIsColor() ? IDS_COLOR_VALUE_HEADING : IDS_COLOR_VALUE_HEADING_FF);
}

void CColor4Page::ResetValues() {
    for (int id : kLists) {
        ui::ComboBox list(GetDlgItem(id).widget());
        list.ResetContent();
        for (int value = -kSteps; value <= kSteps; ++value) list.AddString(adjust::SignedEntry(value));
        list.SetCurSel(kSteps);
    }
}

// Index s is the value s - 4; the pair's heads move by opposite amounts.
int CColor4Page::WriteValues() {
    std::array<int, 4> s{};
    for (std::size_t i = 0; i < kLists.size(); ++i) s[i] = ui::ComboBox(GetDlgItem(kLists[i]).widget()).GetCurSel();
    const auto v = static_cast<std::int8_t>(s[0] - kSteps);
    return Context().Requests().WriteColorAdjust(v, static_cast<std::int8_t>(-v));
}

void CColor4Page::OpenExample() {
    CColorExam1Dlg example(this);
    example.DoModal();
}

}  // namespace servicetool
