#include "sheet.h"

#include "about_dlg.h"
#include "app.h"
#include "firmware/updater/strings.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "ui/image.h"

namespace fwupdate {
namespace {

// The system-menu entry of the About box, and the commands that open it.
constexpr ui::UINT kAboutCommand = 16;
constexpr ui::UINT kAboutLast = 31;
constexpr std::uint16_t kSheetIcon = 128;

}  // namespace

CFirmUpSheet::CFirmUpSheet(ui::Wnd* parent)
    : WizardSheet(qz::res::ThisModule(), u"QZK-8 Update", parent),
      UpdateSession([] { return IsDemoMode(); }, LangText),
      selectFile_(*this),
      first_(*this),
      finish_(*this),
      selectPrinter_(*this),
      oneTime_(*this),
      restart_(*this) {
    SetSheetIcon(ui::LoadIcon(qz::res::ThisModule(), kSheetIcon, 16));
    AddPage(&selectFile_);
    AddPage(&first_);
    AddPage(&selectPrinter_);
    AddPage(&oneTime_);
    AddPage(&finish_);
    AddPage(&restart_);
    OnSysCommandRange(kAboutCommand, kAboutLast, [this](ui::UINT) {
        CAboutDlg about(this);
        about.DoModal();
    });
    // Every timer of the sheet is a delayed-buttons timer: its id is the flags.
    OnMessage(ui::WM_TIMER, [this](ui::WPARAM id, ui::LPARAM) {
        buttons_.OnTimer(*this, static_cast<unsigned>(id));
        return Default();
    });
}

CFirmUpSheet::~CFirmUpSheet() = default;

bool CFirmUpSheet::OnInitDialog() {
    const bool result = WizardSheet::OnInitDialog();
    result_.failed = 0;
    const std::u16string about = LangText(IDS_ABOUT_MENU);
    if (!about.empty()) {
        GetSystemMenu().AppendMenu(ui::MF_SEPARATOR);
        GetSystemMenu().AppendMenu(ui::MF_STRING, kAboutCommand, about);
    }
    return result;
}

void CFirmUpSheet::SetWizardButtonsLater(unsigned flags) { buttons_.Request(*this, flags); }

void CFirmUpSheet::EnableCancel(bool enable) { GetDlgItem(ui::IDCANCEL).EnableWindow(enable); }

void CFirmUpSheet::SetResult(std::uint32_t stringId, int failed) {
    result_.text = LangText(stringId);
    result_.failed = failed;
}

void CFirmUpSheet::ClearResult() {
    result_.text.clear();
    result_.failed = 0;
}

bool CFirmUpSheet::CheckVfxFile(const std::u16string& path) {
    return UpdateSession::CheckVfxFile(qz::Utf16ToUtf8(path));
}

}  // namespace fwupdate
