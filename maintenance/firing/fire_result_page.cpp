// Page 109: the confirmation print's result; Next after "Yes" marks the head
// done and goes to the next head, or ends the procedure.
#include "firing.h"
#include "maintenance/strings.h"
#include "sheet.h"
#include "wizardkit/wizardkit.h"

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
    {adjust::kYesOption, IDS_YES},
    {adjust::kNoOption, IDS_NO},
    {adjust::kExampleButton, IDS_SEE_EXAMPLE},
    {adjust::kRestartButton, IDS_RETURN_TO_STEP_2},
    {adjust::kReadjustButton, IDS_READJUST},
};

}  // namespace

CFire6Page::CFire6Page(CRuloSheet& sheet)
    : ResultPage(sheet, kFire6PageId, kTexts,
                 {.clickNextLabel = 1138, .answersAtOnce = true, .valuePage = kFire4PageId, .restartPage = kFire1PageId}) {}

ui::LRESULT CFire6Page::Complete() {
    CRuloSheet& sheet = Sheet();
    sheet.MarkFireDone();
    if (sheet.IsFireDone()) {
        wizardkit::ShowInfo(IDS_FIRE_COMPLETE, this);
        return kMainPageId;
    }
    // The head choice offers the first head not yet done.
    sheet.SetReturnPage(kFire1PageId);
    return kFire1PageId;
}

void CFire6Page::OpenExample() {
    CFireExam2Dlg example(this);
    example.SetSheet(&Sheet());
    example.DoModal();
}

}  // namespace servicetool
