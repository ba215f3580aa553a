// Page 130: the confirmation print's result. Yes leads to the final stage,
// No offers Re-adjust (126) or a new start at 124.
#include "maintenance/platen/platen.h"
#include "maintenance/context/page_context.h"
#include "maintenance/strings.h"

namespace servicetool {
namespace {

using adjust::TextRow;

constexpr TextRow kTexts[] = {
    {1200, IDS_STEP_6, true},
    {1201, IDS_CONFIRM_RESULT},
    {1202, IDS_RESULT_NEAR_ZERO_QUESTION},
    {1203, IDS_CLICK_NEXT},
    {1204, IDS_RESTART_STEP_2_CAPTION, true},
    {1205, IDS_PLATEN_HEIGHT_NOTE},  // stays hidden
    {adjust::kRestartButton, IDS_RETURN_TO_STEP_2},
};

}  // namespace

CImpact5Page::CImpact5Page(PageContext& context)
    : ResultPage(context, kImpact5PageId, kTexts,
                 {.clickNextLabel = 1203, .answersAtOnce = true, .valuePage = kImpact3PageId, .restartPage = kImpact1PageId}) {}

// No done flags: the second stage follows.
ui::LRESULT CImpact5Page::Complete() {
    Context().SetReturnPage(kImpact5PageId);
    return kImpact6PageId;
}

void CImpact5Page::OpenExample() {
    CImpactExam2Dlg example(this);
    example.SetContext(&Context());
    example.DoModal();
}

}  // namespace servicetool
