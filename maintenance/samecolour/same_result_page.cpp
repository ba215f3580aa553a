// Page 155: the confirmation print's result; Next after "Yes" marks the pair
// done and ends the procedure, or offers the next pair.
#include "maintenance/samecolour/samecolour.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kTexts[] = {
    {1098, IDS_STEP_7, true},
    {1096, IDS_CONFIRM_RESULT},
    {1099, IDS_RESULT_NEAR_ZERO_QUESTION},
    {1101, IDS_CLICK_NEXT},
    {1102, IDS_RESTART_STEP_2_CAPTION, true},
    {adjust::kRestartButton, IDS_RETURN_TO_STEP_2},
};

}  // namespace

CSame6Page::CSame6Page(PageContext& context)
    : ResultPage(context, kSame6PageId, kTexts,
                 {.clickNextLabel = 1101, .answersAtOnce = false, .valuePage = kSame4PageId, .restartPage = kSame1PageId}) {}

// The origin 150 makes the pair choice's Back go to the pre-check.
ui::LRESULT CSame6Page::Complete() {
    return CompleteItem({.markDone = &ProcedureState::MarkSameDone,
                         .allDone = &ProcedureState::IsSameDone,
                         .completeText = IDS_SAME_COMPLETE,
                         .returnPage = kSame1PageId,
                         .nextPage = kSame1PageId});
}

void CSame6Page::OpenExample() {
    CSameExam1Dlg example(this);
    example.DoModal();
}

}  // namespace servicetool
