// Page 109: the confirmation print's result; Next after "Yes" marks the head
// done and goes to the next head, or ends the procedure.
#include "maintenance/firing/firing.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kTexts[] = {
    {1132, IDS_STEP_7, true},
    {1133, IDS_CONFIRM_RESULT},
    {1134, IDS_FIRE_RESULT_QUESTION},
    {1135, IDS_PLATEN_HEIGHT_NOTE},  // stays hidden
    {1137, IDS_RESTART_STEP_2_CAPTION, true},
    {1138, IDS_CLICK_NEXT},
    {adjust::kRestartButton, IDS_RETURN_TO_STEP_2},
};

}  // namespace

CFire6Page::CFire6Page(PageContext& context)
    : ResultPage(context, kFire6PageId, kTexts,
                 {.clickNextLabel = 1138, .answersAtOnce = true, .valuePage = kFire4PageId, .restartPage = kFire1PageId}) {}

// Another head goes on at the head choice, which offers the first head not
// yet done.
ui::LRESULT CFire6Page::Complete() {
    return CompleteItem({.markDone = &ProcedureState::MarkFireDone,
                         .allDone = &ProcedureState::IsFireDone,
                         .completeText = IDS_FIRE_COMPLETE,
                         .returnPage = kFire1PageId,
                         .nextPage = kFire1PageId});
}

void CFire6Page::OpenExample() {
    CFireExam2Dlg example(this);
    example.SetContext(&Context());
    example.DoModal();
}

}  // namespace servicetool
