// Page 117: the confirmation print's result; Next after "Yes" marks the pair
// done and ends the procedure, or offers the other pair.
#include "maintenance/alignment/alignment.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kTexts[] = {
    {1098, IDS_STEP_6, true},
    {1096, IDS_POS_RESULT_HEADING},
    {1099, IDS_POS_RESULT_QUESTION},
    {1101, IDS_CLICK_NEXT},
    {1102, IDS_RESTART_STEP_1_CAPTION, true},
    {adjust::kRestartButton, IDS_RETURN_TO_STEP_1},
};

}  // namespace

CPos6Page::CPos6Page(PageContext& context)
    : ResultPage(context, kPos6PageId, kTexts,
                 {.clickNextLabel = 1101, .answersAtOnce = false, .valuePage = kPos4PageId, .restartPage = kPos1PageId}) {}

// The origin 117 lets 112 keep the background when the user goes Back from
// the pair choice.
ui::LRESULT CPos6Page::Complete() {
    return CompleteItem({.markDone = &ProcedureState::MarkPosDone,
                         .allDone = &ProcedureState::IsPosDone,
                         .completeText = IDS_POS_COMPLETE,
                         .returnPage = kPos6PageId,
                         .nextPage = kPos0PageId});
}

void CPos6Page::OpenExample() {
    CPosExam2Dlg example(Context().State().GetPosBackground(), this);
    example.SetContext(&Context());
    example.DoModal();
}

}  // namespace servicetool
