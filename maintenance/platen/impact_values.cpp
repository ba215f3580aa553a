// The value pages: FWD and RVS of the first stage (126), the four final
// values (132). Both lists run "+10" ... "-10" and start at "0".
#include <array>

#include "maintenance/platen/platen.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

namespace platen {

// Clears the list first so that a refill adds no duplicates, then adds the 21 entries from +10
// down to -10: index 0 is "+10", index 10 is "0", index 20 is "-10".
void FillValueList(ui::ComboBox& list) {
    list.ResetContent();
    for (int value = kSteps; value >= -kSteps; --value) list.AddString(adjust::SignedEntry(value));
}

// Compares the text with each of the 21 formatted entries in turn, so "-3" gives -3; any text that
// matches none of them gives nothing.
std::optional<int> EntryValue(std::u16string_view text) {
    for (int value = -kSteps; value <= kSteps; ++value) {
        if (text == adjust::SignedEntry(value)) return value;
    }
    return std::nullopt;
}

}  // namespace platen

namespace {

using adjust::TextRow;

// The control IDs of the first stage's FWD and RVS lists.
constexpr int kFwdList = 1037;
constexpr int kRvsList = 1038;
// The four final lists; their order here is the order of lists_ and values_, [1] to [4].
constexpr std::array<int, 4> kFinalLists = {1219, 1220, 1221, 1222};

constexpr TextRow kFirstTexts[] = {
    {1192, IDS_STEP_4, true},
    {1193, IDS_PLATEN_VALUE_HEADING_1},
    {1194, IDS_FIND_SMOOTHEST},
    {1195, IDS_CLICK_NEXT},
    {adjust::kExampleButton, IDS_SEE_EXAMPLE},
};

constexpr TextRow kFinalTexts[] = {
    {1216, IDS_STEP_9, true},
    {1217, IDS_PLATEN_VALUE_HEADING_2},
    {1218, IDS_FIND_SMOOTHEST},
    {adjust::kExampleButton, IDS_SEE_EXAMPLE},
    {1223, IDS_PLATEN_FINAL_1},
    {1224, IDS_PLATEN_FINAL_2},
    {1225, IDS_PLATEN_FINAL_3},
    {1226, IDS_PLATEN_FINAL_4},
};

// The value of the list's selected entry: index i is 10 - i.
std::int8_t Chosen(const ui::ComboBox& list) { return static_cast<std::int8_t>(platen::kSteps - list.GetCurSel()); }

}  // namespace

// ---- 126 --------------------------------------------------------------------------------

CImpact3Page::CImpact3Page(PageContext& context)
    : ValuePage(context, kImpact3PageId, kFirstTexts, {.resultPage = kImpact5PageId, .instructionPage = kImpact2PageId, .clearsOrigin = false}) {}

void CImpact3Page::DoDataExchange(ui::DataExchange& dx) {
    ValuePage::DoDataExchange(dx);
    // Binds both lists after the base's own exchange.
    ui::DDX_Control(dx, kFwdList, fwd_);
    ui::DDX_Control(dx, kRvsList, rvs_);
}

bool CImpact3Page::OnInitDialog() {
    ValuePage::OnInitDialog();
    // Only fills the lists; ResetValues sets the starting choice.
    platen::FillValueList(fwd_);
    platen::FillValueList(rvs_);
    return true;
}

void CImpact3Page::ResetValues() {
    // Index kSteps (10) is the "0" entry, so both values start at 0.
    fwd_.SetCurSel(platen::kSteps);
    rvs_.SetCurSel(platen::kSteps);
}

// The sheet sends RVS first.
int CImpact3Page::WriteValues() { return Context().Requests().WritePlatenRolling(Chosen(fwd_), Chosen(rvs_)); }

ui::LRESULT CImpact3Page::AfterWrite() {
    // Records 126 as the origin, then goes to the check print (127).
    Context().SetReturnPage(kImpact3PageId);
    return kImpact4PageId;
}

void CImpact3Page::OpenExample() {
    // Unlike 130's example, it is given no context.
    CImpactExam1Dlg example(this);
    example.DoModal();
}

// ---- 132 --------------------------------------------------------------------------------

CImpact8Page::CImpact8Page(PageContext& context)
    : ValuePage(context, kImpact8PageId, kFinalTexts, {.resultPage = kImpact5PageId, .instructionPage = kImpact7PageId, .clearsOrigin = false}) {}

void CImpact8Page::DoDataExchange(ui::DataExchange& dx) {
    ValuePage::DoDataExchange(dx);
    // Binds lists_[i] to control kFinalLists[i], so lists_[0] is 1219.
    for (std::size_t i = 0; i < kFinalLists.size(); ++i) ui::DDX_Control(dx, kFinalLists[i], lists_[i]);
}

bool CImpact8Page::OnInitDialog() {
    ValuePage::OnInitDialog();
    for (ui::ComboBox& list : lists_) platen::FillValueList(list);
    return true;
}

void CImpact8Page::ResetValues() {
    // Every final list starts at index 10, the "0" entry.
    for (ui::ComboBox& list : lists_) list.SetCurSel(platen::kSteps);
}

// Always the print instruction before it, whatever the origin.
ui::LRESULT CImpact8Page::OnWizardBack() { return kImpact7PageId; }

// The buttons come back after the delay whatever the write does; each value
// is the text of the list's chosen entry.
ui::LRESULT CImpact8Page::OnWizardNext() {
    // Scheduled before the reading loop, so the Back and Next buttons come back even when a list
    // has no entry and -1 is returned.
    Context().SetWizardButtonsLater(adjust::kBackNext);
    UpdateData(true);
    for (std::size_t i = 0; i < kFinalLists.size(); ++i) {
        // Reads the chosen entry's text and maps it back: "+4" gives 4.
        const std::optional<int> value = platen::EntryValue(lists_[i].GetLBText(lists_[i].GetCurSel()));
        if (!value) return -1;  // no entry chosen: nothing to write
        values_[i] = static_cast<std::int8_t>(*value);
    }
    // values_ must be filled first: WriteValues sends values_ as they stand.
    return ValuePage::OnWizardNext();
}

int CImpact8Page::WriteValues() {
    // Sends values [1] to [4] in the order of kFinalLists.
    return Context().Requests().WritePlatenRollingFinal(values_[0], values_[1], values_[2], values_[3]);
}

ui::LRESULT CImpact8Page::AfterWrite() {
    // The completion message comes before the return to the main page, where this adjustment ends.
    wizardkit::ShowInfo(IDS_PLATEN_COMPLETE, this);
    Context().SetReturnPage(kImpact8PageId);
    return kMainPageId;
}

void CImpact8Page::OpenExample() {
    CImpactExam3Dlg example(this);
    example.DoModal();
}

}  // namespace servicetool
