// The pages of the firing adjustment that the pattern carries whole: the
// pre-check (103), reset and print (105), print instruction (106) and check
// print (108).
#include "maintenance/firing/fire_head.h"
#include "maintenance/firing/firing.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kPreCheckTexts[] = {
    {1178, IDS_STEP_1, true},
    {1179, IDS_FIRE_PRECHECK_HEADING},
    {1180, IDS_FIRE_PRECHECK_TEXT},
    {adjust::kPreCheckBox, IDS_FIRE_PRECHECK_DONE},
};

constexpr TextRow kResetPrintTexts[] = {
    {1113, IDS_STEP_3, true},
    {1114, IDS_PATTERN_WILL_BE_SENT},
    {1117, IDS_CLICK_NEXT_TO_SEND},
    {1118, IDS_FIRE_RESET_NOTE},
    {1119, IDS_AUTO_ERASE_OFF},
};

constexpr TextRow kInstructionTexts[] = {
    {1120, IDS_STEP_4, true},
    {1121, IDS_PATTERN_WILL_BE_PRINTED},
    {1123, IDS_AFTER_PRINTING_CLICK_NEXT},
};

constexpr TextRow kCheckPrintTexts[] = {
    {1128, IDS_STEP_6, true},
    {1129, IDS_REPRINT_TO_CONFIRM},
    {1131, IDS_AFTER_PRINTING_CLICK_NEXT},
};

}  // namespace

CFire0Page::CFire0Page(PageContext& context) : PreCheckPage(context, kFire0PageId, kPreCheckTexts, {.nextPage = kFire1PageId}) {}

CFire2Page::CFire2Page(PageContext& context)
    : ResetPrintPage(context, kFire2PageId, kResetPrintTexts, {.reset = ResetRule::Always, .backRecordsOrigin = true}) {}

void CFire2Page::OnActivate() {
    const firing::HeadTexts& head = firing::TextsOf(Context());
    SetText(1115, head.placeSheet);
    ShowPicture(head.platenPicture);
}

// Clears the head's done flag, also when the request fails.
int CFire2Page::Reset() { return Context().Requests().ResetFiring(); }

TestPrintId CFire2Page::PrintId() const { return static_cast<TestPrintId>(FireColorA + Context().State().GetFireHead()); }

CFire3Page::CFire3Page(PageContext& context) : InstructionPage(context, kFire3PageId, kInstructionTexts) {}

void CFire3Page::OnActivate() {
    SetText(1122, firing::PanelText(Context()));
    ShowPicture(firing::TextsOf(Context()).printPicture);
}

CFire5Page::CFire5Page(PageContext& context) : CheckPrintPage(context, kFire5PageId, kCheckPrintTexts) {}

void CFire5Page::OnActivate() {
    const firing::HeadTexts& head = firing::TextsOf(Context());
    SetText(1130, head.reprint);
    ShowPicture(head.printPicture);
}

}  // namespace servicetool
