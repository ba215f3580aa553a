// Page 164: the confirmation print's result; Next after "Yes" marks the pair
// done and ends the procedure, or offers the other pair.
#include "maintenance/colour/colour.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kTexts[] = {
    {1132, IDS_STEP_6, true},
    {1133, IDS_CONFIRM_RESULT},
    {1134, IDS_RESULT_NEAR_ZERO_QUESTION},
    {1135, IDS_PLATEN_HEIGHT_NOTE},  // stays hidden
    {1137, IDS_RESTART_STEP_2_CAPTION, true},
    {1138, IDS_CLICK_NEXT},
    {adjust::kRestartButton, IDS_RETURN_TO_STEP_2},
};

}  // namespace

CColor6Page::CColor6Page(PageContext& context)
    : ResultPage(context, kColor6PageId, kTexts,
                 {.clickNextLabel = 1138, .answersAtOnce = true, .valuePage = kColor4PageId, .restartPage = kColor2PageId}) {}

ui::LRESULT CColor6Page::Complete() {
    return CompleteItem({.markDone = &ProcedureState::MarkColorDone,
                         .allDone = &ProcedureState::IsColorDone,
                         .completeText = IDS_COLOR_COMPLETE,
                         .returnPage = -1,
                         .nextPage = kColor0PageId});
}

void CColor6Page::OpenExample() {
    CColorExam1Dlg example(this);
    example.DoModal();
}

}  // namespace servicetool
