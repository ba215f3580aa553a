#include "firmware/updater/sheet.h"

#include "firmware/updater/about_dlg.h"
#include "firmware/updater/app.h"
#include "firmware/updater/strings.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace fwupdate {
namespace {

constexpr std::uint16_t kSheetIcon = 128;

}  // namespace

CFirmUpSheet::CFirmUpSheet(ui::Wnd* parent)
    : KitSheet(qz::res::ThisModule(), u"QZK-8 Update", parent, kFwupdateButtons, kSheetIcon),
      UpdateSession([] { return IsDemoMode(); }, LangText),
      selectFile_(*this),
      first_(*this),
      finish_(*this),
      selectPrinter_(*this),
      oneTime_(*this),
      restart_(*this) {
    AddPage(&selectFile_);
    AddPage(&first_);
    AddPage(&selectPrinter_);
    AddPage(&oneTime_);
    AddPage(&finish_);
    AddPage(&restart_);
}

CFirmUpSheet::~CFirmUpSheet() = default;

bool CFirmUpSheet::OnInitDialog() {
    const bool result = WizardSheet::OnInitDialog();
    result_.failed = 0;
    AppendAboutEntry(LangText(IDS_ABOUT_MENU));
    return result;
}

void CFirmUpSheet::ShowAbout() {
    CAboutDlg about(this);
    about.DoModal();
}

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
