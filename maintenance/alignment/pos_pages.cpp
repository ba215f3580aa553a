// The pages of the white/colour alignment that the pattern carries whole:
// reset and print (113), print instruction (114) and check print (116), with
// the texts and pictures of the current pair and background.
#include "maintenance/alignment/alignment.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kResetPrintTexts[] = {
    {1073, IDS_STEP_2, true},
    {1074, IDS_PATTERN_WILL_BE_SENT},
    {1077, IDS_CLICK_NEXT_TO_SEND},
    {1078, IDS_AUTO_ERASE_OFF},
    {adjust::kResetBox, IDS_RESET_EXISTING},
};

constexpr TextRow kInstructionTexts[] = {
    {1081, IDS_STEP_3, true},
    {1082, IDS_PATTERN_WILL_BE_PRINTED},
    {1084, IDS_AFTER_PRINTING_CLICK_NEXT},
};

constexpr TextRow kCheckPrintTexts[] = {
    {1093, IDS_STEP_5, true},
    {1094, IDS_REPRINT_TO_CONFIRM},
    {1097, IDS_AFTER_PRINTING_CLICK_NEXT},
};

bool OnPaper(const PageContext& context) { return context.State().GetPosBackground() == 1; }

// The printed background and the panel: paper or T-shirt.
std::uint16_t PrintPicture(const PageContext& context) { return OnPaper(context) ? 188 : 203; }

}  // namespace

CPos2Page::CPos2Page(PageContext& context)
    : ResetPrintPage(context, kPos2PageId, kResetPrintTexts,
                     {.reset = ResetRule::WhenBoxChecked, .backRecordsOrigin = true, .backPage = kPos1PageId}) {}

void CPos2Page::OnActivate() {
    const PageContext& context = Context();
    SetText(1075, OnPaper(context) ? IDS_POS_PLACE_BLACK_PAPER : IDS_POS_PLACE_TSHIRT);
    ShowPicture(OnPaper(context) ? 187 : 202);
    SetText(1079, context.State().PosHeadIsColor() ? IDS_POS_RESET_NOTE : IDS_POS_RESET_NOTE_FF);
}

// Clears the pair's done flag, also when the request fails.
int CPos2Page::Reset() { return Context().Requests().ResetAlignment(); }

TestPrintId CPos2Page::PrintId() const {
    const int ff = Context().State().PosHeadIsColor() ? 0 : 1;
    return static_cast<TestPrintId>(PosColorShirt + 2 * ff + (OnPaper(Context()) ? 1 : 0));
}

CPos3Page::CPos3Page(PageContext& context) : InstructionPage(context, kPos3PageId, kInstructionTexts) {}

void CPos3Page::OnActivate() {
    SetText(1083, Context().State().PosHeadIsColor() ? IDS_POS_PANEL_COLOR : IDS_POS_PANEL_FF);
    ShowPicture(PrintPicture(Context()));
}

CPos5Page::CPos5Page(PageContext& context) : CheckPrintPage(context, kPos5PageId, kCheckPrintTexts) {}

void CPos5Page::OnActivate() {
    SetText(1095, OnPaper(Context()) ? IDS_POS_REPRINT_BLACK_PAPER : IDS_POS_REPRINT_TSHIRT);
    ShowPicture(PrintPicture(Context()));
}

}  // namespace servicetool
