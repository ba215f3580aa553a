// The pages of the platen-rolling adjustment that the pattern carries whole:
// the pre-check (131), the two print pages (124, 135), the two print
// instructions (125, 136) and the check print (127).
#include "maintenance/platen/platen.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr std::uint16_t kPlatenPicture = 205;  // a white sheet, portrait, front centre
constexpr std::uint16_t kPrintPicture = 206;   // the printed sheet and the Print button

constexpr TextRow kPreCheckTexts[] = {
    {1178, IDS_STEP_1, true},
    {1179, IDS_PLATEN_PRECHECK_HEADING},
    {1180, IDS_PLATEN_PRECHECK_TEXT},
    {adjust::kPreCheckBox, IDS_PLATEN_PRECHECK_DONE},
};

constexpr TextRow kFirstPrintTexts[] = {
    {1182, IDS_STEP_2, true},
    {1183, IDS_PATTERN_WILL_BE_SENT},
    {1184, IDS_PLATEN_PLACE_WHITE_PAPER},
    {1185, IDS_CLICK_NEXT_TO_SEND},
    {1186, IDS_PLATEN_RESET_NOTE},
    {1187, IDS_AUTO_ERASE_OFF},
};

constexpr TextRow kFirstInstructionTexts[] = {
    {1188, IDS_STEP_3, true},
    {1189, IDS_PATTERN_WILL_BE_PRINTED},
    {1190, IDS_PLATEN_PANEL_PATTERN_1},
    {1191, IDS_AFTER_PRINTING_CLICK_NEXT},
};

constexpr TextRow kCheckPrintTexts[] = {
    {1196, IDS_STEP_5, true},
    {1197, IDS_REPRINT_TO_CONFIRM},
    {1198, IDS_PLATEN_REPRINT},
    {1199, IDS_AFTER_PRINTING_CLICK_NEXT},
};

constexpr TextRow kSecondPrintTexts[] = {
    {1206, IDS_STEP_7, true},
    {1207, IDS_PATTERN_WILL_BE_SENT},
    {1208, IDS_PLATEN_PLACE_WHITE_PAPER},
    {1209, IDS_CLICK_NEXT_TO_SEND},
    {1210, IDS_PLATEN_RESET_NOTE},
    {1211, IDS_AUTO_ERASE_OFF},
};

constexpr TextRow kSecondInstructionTexts[] = {
    {1212, IDS_STEP_8, true},
    {1213, IDS_PATTERN_WILL_BE_PRINTED},
    {1214, IDS_PLATEN_PANEL_PATTERN_2},
    {1215, IDS_AFTER_PRINTING_CLICK_NEXT},
};

}  // namespace

// Next leads to 124, and clearsStartOrigin gives a fresh run the -1 origin when it starts here.
CImpactPreCheckPage::CImpactPreCheckPage(PageContext& context)
    : PreCheckPage(context, kImpactPreCheckPageId, kPreCheckTexts, {.nextPage = kImpact1PageId, .clearsStartOrigin = true}) {}

// ResetRule::Always resets the platen to its defaults before pattern 1 is sent; Back goes to the
// pre-check (131) without recording an origin.
CImpact1Page::CImpact1Page(PageContext& context)
    : ResetPrintPage(context, kImpact1PageId, kFirstPrintTexts,
                     {.reset = ResetRule::Always, .backRecordsOrigin = false, .backPage = kImpactPreCheckPageId}) {}

// The white-sheet picture is set again on each activation, not once.
void CImpact1Page::OnActivate() { ShowPicture(kPlatenPicture); }

// From here until 126 writes its values the printer feeds by its defaults.
int CImpact1Page::Reset() { return Context().Requests().ResetPlatenRolling(); }

// Feeding pattern 1 (175) is the print this page sends.
TestPrintId CImpact1Page::PrintId() const { return ImpactPattern1; }

CImpact2Page::CImpact2Page(PageContext& context) : InstructionPage(context, kImpact2PageId, kFirstInstructionTexts) {}

void CImpact2Page::OnActivate() { ShowPicture(kPrintPicture); }

ui::LRESULT CImpact2Page::OnWizardNext() {
    // Records 125 as the origin that 126 reads, so 126's Back can tell this path from a Re-adjust
    // from 130.
    Context().SetReturnPage(kImpact2PageId);
    return kImpact3PageId;
}

CImpact4Page::CImpact4Page(PageContext& context) : CheckPrintPage(context, kImpact4PageId, kCheckPrintTexts) {}

bool CImpact4Page::OnInitDialog() {
    // The base setup runs first; the picture is then set once here, not on each activation.
    CheckPrintPage::OnInitDialog();
    ShowPicture(kPrintPicture);
    return true;
}

ui::LRESULT CImpact4Page::OnWizardNext() {
    // Records 127 as the origin before the result page (130).
    Context().SetReturnPage(kImpact4PageId);
    return kImpact5PageId;
}

// ResetRule::Never keeps the FWD and RVS values that 126 wrote in force for pattern 2; Back goes
// to the result page (130).
CImpact6Page::CImpact6Page(PageContext& context)
    : ResetPrintPage(context, kImpact6PageId, kSecondPrintTexts,
                     {.reset = ResetRule::Never, .backRecordsOrigin = false, .backPage = kImpact5PageId}) {}

void CImpact6Page::OnActivate() { ShowPicture(kPlatenPicture); }

// Feeding pattern 2 (176).
TestPrintId CImpact6Page::PrintId() const { return ImpactPattern2; }

CImpact7Page::CImpact7Page(PageContext& context) : InstructionPage(context, kImpact7PageId, kSecondInstructionTexts) {}

void CImpact7Page::OnActivate() { ShowPicture(kPrintPicture); }

ui::LRESULT CImpact7Page::OnWizardNext() {
    // Records 136 as the origin that the final value page (132) reads.
    Context().SetReturnPage(kImpact7PageId);
    return kImpact8PageId;
}

}  // namespace servicetool
