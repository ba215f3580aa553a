#include "firmware/updater/app.h"
#include "firmware/updater/pages.h"
#include "firmware/updater/sheet.h"
#include "firmware/updater/strings.h"
#include "ui/font.h"
#include "wizardkit/wizardkit.h"

namespace fwupdate {
namespace {
constexpr int kHeading = 1023;
constexpr int kWarning = 1024;
constexpr int kSteps = 1025;
constexpr int kStandby = 1026;
constexpr int kConfirmBox = 1027;
}  // namespace

CFirmUp3_From3::CFirmUp3_From3(CFirmUpSheet& sheet) : FirmUpPage(sheet, kRestartPage) {
    OnCommand(kConfirmBox, ui::BN_CLICKED, [this] { OnConfirm(); });
    DrawInRed(kWarning);
}

void CFirmUp3_From3::DoDataExchange(ui::DataExchange& dx) { ui::DDX_Check(dx, kConfirmBox, confirm_); }

bool CFirmUp3_From3::OnInitDialog() {
    FirmUpPage::OnInitDialog();
    sheet_.SetLargeBoldFont(GetDlgItem(kWarning));
    return true;
}

bool CFirmUp3_From3::OnSetActive() {
    // Neither a button nor Cancel until the user confirms the restart.
    PostButtons(0);
    sheet_.EnableCancel(false);
    confirm_ = 0;
    SetText(kHeading, IDS_UPDATING);
    SetText(kWarning, IDS_UPDATING_WARNING);
    SetText(kSteps, IDS_UPDATING_STEPS);
    SetText(kStandby, IDS_UPDATING_STANDBY);
    SetText(kConfirmBox, IDS_CONFIRM);
    // The base activation clears the check box.
    return FirmUpPage::OnSetActive();
}

void CFirmUp3_From3::OnConfirm() {
    UpdateData(true);
    const bool checked = confirm_ != 0;
    PostButtons(checked ? kNext : 0);
    sheet_.EnableCancel(checked);
}

// Next is shown only once the restart is confirmed; the versions are read
// only then, however Next was reached.
ui::LRESULT CFirmUp3_From3::OnWizardNext() {
    UpdateData(true);
    if (confirm_ == 0) return -1;
    if (IsDemoMode()) return kFinishPage;
    int needs = 0;
    const int code = sheet_.CompareVersions(needs);
    if (sheet_.UpdateMayBeHeld()) {
        if (const std::uint32_t held = firmware::GetHeldUpdateMessage(firmware::HeldUpdateStep::kRestarted, code)) {
            wizardkit::ShowWarning(held, code);
            return -1;
        }
    }
    if (const std::uint32_t retry = CFirmUpSheet::GetRetryMessage(code); retry != 0) {
        wizardkit::ShowWarning(retry, code);
        return -1;
    }
    // After the restart every other failure is told as a failed update.
    if (code != 0 || needs != 0) sheet_.SetResult(IDS_RESULT_FAILED, 1);
    return kFinishPage;
}

}  // namespace fwupdate
