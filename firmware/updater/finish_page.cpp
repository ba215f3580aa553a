#include "firmware/updater/pages.h"
#include "firmware/updater/sheet.h"
#include "firmware/updater/strings.h"

namespace fwupdate {
namespace {
constexpr int kResultText = 1005;
}  // namespace

CFirmUpFinish::CFirmUpFinish(CFirmUpSheet& sheet) : FirmUpPage(sheet, kFinishPage) {}

bool CFirmUpFinish::OnSetActive() {
    const FirmUpResult& result = sheet_.GetResult();
    unsigned wanted = kFinish;
    if (result.failed == 1) {
        // Next starts a new pass; Cancel stays as it is.
        wanted = kNext;
    } else {
        sheet_.EnableCancel(false);
    }
    if (!result.text.empty()) {
        GetDlgItem(kResultText).SetWindowText(result.text);
    } else {
        SetText(kResultText, IDS_RESULT_SUCCESS);
    }
    sheet_.SetWizardButtonsLater(wanted);
    return FirmUpPage::OnSetActive();
}

ui::LRESULT CFirmUpFinish::OnWizardNext() {
    // Next shows only after a failure; after an update Finish alone ends the
    // wizard, however Next was reached.
    if (sheet_.GetResult().failed != 1) return -1;
    // The package chosen before is still in the first page.
    sheet_.ClearResult();
    return kSelectFilePage;
}

}  // namespace fwupdate
