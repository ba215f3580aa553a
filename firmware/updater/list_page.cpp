#include <string>

#include "firmware/updater/pages.h"
#include "firmware/updater/sheet.h"
#include "firmware/updater/strings.h"
#include "ui/font.h"
#include "wizardkit/wizardkit.h"

namespace fwupdate {
namespace {
constexpr int kStep = 1005;
constexpr int kRestartHint = 1008;
constexpr int kNote = 1009;
constexpr int kNames = 1010;
constexpr int kVersions = 1011;

}  // namespace

CFirmUp1Time::CFirmUp1Time(CFirmUpSheet& sheet) : FirmUpPage(sheet, kListPage) {
    // The versions column lies over the right part of the names column: its
    // background stays unpainted so that the names beneath it show.
    OnMessage(ui::WM_CTLCOLORSTATIC, [](ui::WPARAM colours, ui::LPARAM id) {
        if (id == kVersions) ui::CtlColorOf(colours).SetBkMode(ui::TRANSPARENT);
        return ui::LRESULT{0};
    });
}

void CFirmUp1Time::SetUpdateNoteText() { SetText(kNote, IDS_LIST_NOTE); }

bool CFirmUp1Time::OnSetActive() {
    sheet_.SetWizardButtonsLater(kBack | kNext);
    SetText(kStep, IDS_LIST_STEP);
    SetText(kRestartHint, IDS_LIST_RESTART);
    SetUpdateNoteText();

    // Two columns, line for line: each version pair stands on the line of
    // its component's name. The names column starts with its heading, the
    // versions column with an empty line beside it; the kept components
    // follow an empty line and their own heading.
    std::u16string updateNames;
    std::u16string updateVersions;
    std::u16string keepNames;
    std::u16string keepVersions;
    sheet_.MakeUpdateList(updateNames, updateVersions);
    sheet_.MakeKeepList(keepNames, keepVersions);
    std::u16string names = LangText(IDS_LIST_UPDATE) + u"\r\n" + updateNames;
    std::u16string versions = u"\r\n" + updateVersions;
    if (!keepNames.empty()) {
        names += u"\r\n" + LangText(IDS_LIST_KEEP) + u"\r\n" + keepNames;
        versions += u"\r\n\r\n" + keepVersions;
    }
    GetDlgItem(kNames).SetWindowText(names);
    GetDlgItem(kVersions).SetWindowText(versions);
    return FirmUpPage::OnSetActive();
}

ui::LRESULT CFirmUp1Time::OnWizardNext() {
    const int code = sheet_.SendFirmware();
    // An update the printer got without answering may be in its hands: it
    // applies it at its restart, which the restart page waits for.
    if (sheet_.UpdateMayBeHeld()) {
        if (const std::uint32_t held = firmware::GetHeldUpdateMessage(firmware::HeldUpdateStep::kSent, code)) {
            wizardkit::ShowWarning(held, code);
            return kRestartPage;
        }
    }
    const std::uint32_t retry = CFirmUpSheet::GetRetryMessage(code);
    const std::uint32_t fail = CFirmUpSheet::GetFailMessage(code);
    if (retry != 0) {
        wizardkit::ShowWarning(retry, code);
        return -1;
    }
    if (fail == 0) return kRestartPage;
    sheet_.SetResult(fail, 1);
    return kFinishPage;
}

}  // namespace fwupdate
