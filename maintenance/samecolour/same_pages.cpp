// The pages of the same-colour head position that the pattern carries whole:
// the pre-check (156), reset and print (151), print instruction (152) and
// check print (154), with the texts and pictures of the current pair.
#include "maintenance/samecolour/samecolour.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kPreCheckTexts[] = {
    {1178, IDS_STEP_1, true},
    {1179, IDS_SAME_PRECHECK_HEADING},
    {1180, IDS_SAME_PRECHECK_TEXT},
    {adjust::kPreCheckBox, IDS_SAME_PRECHECK_DONE},
};

constexpr TextRow kResetPrintTexts[] = {
    {1073, IDS_STEP_3, true},
    {1074, IDS_PATTERN_WILL_BE_SENT},
    {1077, IDS_CLICK_NEXT_TO_SEND},
    {1078, IDS_AUTO_ERASE_OFF},
    {1079, IDS_SAME_RESET_NOTE},
    {adjust::kResetBox, IDS_RESET_EXISTING},
};

constexpr TextRow kInstructionTexts[] = {
    {1081, IDS_STEP_4, true},
    {1082, IDS_PATTERN_WILL_BE_PRINTED},
    {1084, IDS_AFTER_PRINTING_CLICK_NEXT},
};

constexpr TextRow kCheckPrintTexts[] = {
    {1093, IDS_STEP_6, true},
    {1094, IDS_REPRINT_TO_CONFIRM},
    {1097, IDS_AFTER_PRINTING_CLICK_NEXT},
};

// What a page shows for the pair: a text and a picture.
struct Shown {
    std::uint32_t text;
    std::uint16_t picture;
};

// By pair: colour, white, FF.
constexpr Shown kPlaceSheet[] = {
    {IDS_PLACE_WHITE_PAPER_PORTRAIT, 199},
    {IDS_PLACE_BLACK_PAPER_PORTRAIT_WHITE, 201},
    {IDS_PLACE_BLACK_PAPER_PORTRAIT_FF, 190},
};
constexpr Shown kPanel[] = {
    {IDS_SAME_PANEL_COLOR, 200},
    {IDS_SAME_PANEL_WHITE, 198},
    {IDS_SAME_PANEL_FF, 191},
};
constexpr Shown kReprint[] = {
    {IDS_REPRINT_WHITE_PAPER, 200},
    {IDS_REPRINT_BLACK_PAPER_WHITE, 198},
    {IDS_REPRINT_BLACK_PAPER_FF, 191},
};

// 0 colour, 1 white, 2 FF.
std::size_t Group(const PageContext& context) {
    if (context.State().SameHeadIsColor()) return 0;
    return context.State().SameHeadIsWhite() ? 1 : 2;
}

}  // namespace

CSame0Page::CSame0Page(PageContext& context) : PreCheckPage(context, kSame0PageId, kPreCheckTexts, {.nextPage = kSame1PageId}) {}

CSame2Page::CSame2Page(PageContext& context)
    : ResetPrintPage(context, kSame2PageId, kResetPrintTexts,
                     {.reset = ResetRule::WhenBoxChecked, .backRecordsOrigin = true, .backPage = kSame1PageId}) {}

void CSame2Page::OnActivate() {
    const Shown& shown = kPlaceSheet[Group(Context())];
    SetText(1075, shown.text);
    ShowPicture(shown.picture);
}

// Clears the pair's done flag, also when the request fails.
int CSame2Page::Reset() { return Context().Requests().ResetSamePosition(); }

TestPrintId CSame2Page::PrintId() const {
    constexpr TestPrintId kPatterns[] = {SameColor, SameWhite, SameFF};
    return kPatterns[Group(Context())];
}

CSame3Page::CSame3Page(PageContext& context) : InstructionPage(context, kSame3PageId, kInstructionTexts) {}

void CSame3Page::OnActivate() {
    const Shown& shown = kPanel[Group(Context())];
    SetText(1083, shown.text);
    ShowPicture(shown.picture);
}

CSame5Page::CSame5Page(PageContext& context) : CheckPrintPage(context, kSame5PageId, kCheckPrintTexts) {}

void CSame5Page::OnActivate() {
    const Shown& shown = kReprint[Group(Context())];
    SetText(1095, shown.text);
    ShowPicture(shown.picture);
}

}  // namespace servicetool
