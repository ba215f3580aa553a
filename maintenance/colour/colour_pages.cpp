// The pages of the colour adjustment that the pattern carries whole: the
// pre-check (159), reset and print (160), print instruction (161) and check
// print (163), with the texts of the current pair.
#include "maintenance/colour/colour.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr std::uint16_t kPlatenPicture = 182;  // a white sheet, landscape, front centre
constexpr std::uint16_t kPrintPicture = 183;   // the printed sheet and the Print button

constexpr TextRow kPreCheckTexts[] = {
    {1178, IDS_STEP_1, true},
    {1179, IDS_COLOR_PRECHECK_HEADING},
    {1180, IDS_COLOR_PRECHECK_TEXT},
    {adjust::kPreCheckBox, IDS_COLOR_PRECHECK_DONE},
};

constexpr TextRow kResetPrintTexts[] = {
    {1113, IDS_STEP_2, true},
    {1114, IDS_PATTERN_WILL_BE_SENT},
    {1117, IDS_CLICK_NEXT_TO_SEND},
    {1119, IDS_AUTO_ERASE_OFF},
    {adjust::kResetBox, IDS_RESET_EXISTING},
};

constexpr TextRow kInstructionTexts[] = {
    {1120, IDS_STEP_3, true},
    {1121, IDS_PATTERN_WILL_BE_PRINTED},
    {1123, IDS_AFTER_PRINTING_CLICK_NEXT},
};

constexpr TextRow kCheckPrintTexts[] = {
    {1128, IDS_STEP_5, true},
    {1129, IDS_REPRINT_TO_CONFIRM},
    {1131, IDS_AFTER_PRINTING_CLICK_NEXT},
};

}  // namespace

CColor1Page::CColor1Page(PageContext& context) : PreCheckPage(context, kColor1PageId, kPreCheckTexts, {.nextPage = kColor2PageId}) {}

CColor2Page::CColor2Page(PageContext& context)
    : ResetPrintPage(context, kColor2PageId, kResetPrintTexts,
                     {.reset = ResetRule::WhenBoxChecked, .backRecordsOrigin = true, .backPage = kColor1PageId}) {}

void CColor2Page::OnActivate() {
    SetText(1115, IDS_COLOR_PLACE_WHITE_PAPER);
    ShowPicture(kPlatenPicture);
    SetText(1118, Context().State().ColorHeadIsColor() ? IDS_COLOR_RESET_NOTE : IDS_COLOR_RESET_NOTE_FF);
}

// Clears the pair's done flag, also when the request fails.
int CColor2Page::Reset() { return Context().Requests().ResetColorAdjust(); }

TestPrintId CColor2Page::PrintId() const { return Context().State().ColorHeadIsColor() ? ColorColor : ColorFF; }

CColor3Page::CColor3Page(PageContext& context) : InstructionPage(context, kColor3PageId, kInstructionTexts) {}

void CColor3Page::OnActivate() {
    SetText(1122, Context().State().ColorHeadIsColor() ? IDS_COLOR_PANEL_COLOR : IDS_COLOR_PANEL_FF);
    ShowPicture(kPrintPicture);
}

CColor5Page::CColor5Page(PageContext& context) : CheckPrintPage(context, kColor5PageId, kCheckPrintTexts) {}

void CColor5Page::OnActivate() {
    SetText(1130, IDS_COLOR_REPRINT);
    ShowPicture(kPrintPicture);
}

}  // namespace servicetool
