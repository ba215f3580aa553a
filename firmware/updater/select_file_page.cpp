/*
 * Runs the package page. It keeps the chosen path in path_, exchanged with the edit control.
 * Browse opens a file dialog seeded with that path, and Next leaves only when the sheet accepts
 * the file.
 */
#include <optional>

#include "firmware/updater/pages.h"
#include "firmware/updater/sheet.h"
#include "firmware/updater/strings.h"
#include "ui/modal.h"
#include "wizardkit/wizardkit.h"

namespace fwupdate {
namespace {
constexpr int kHeading = 1005;
constexpr int kPathEdit = 1031;
constexpr int kBrowseButton = 1032;
}  // namespace

CFirmUpSelectFile::CFirmUpSelectFile(CFirmUpSheet& sheet) : FirmUpPage(sheet, kSelectFilePage) {
    OnCommand(kBrowseButton, ui::BN_CLICKED, [this] { OnBrowse(); });
}

void CFirmUpSelectFile::DoDataExchange(ui::DataExchange& dx) { ui::DDX_Text(dx, kPathEdit, path_); }

bool CFirmUpSelectFile::OnSetActive() {
    PostButtons(kNext);
    SetText(kHeading, IDS_SELECT_FILE);
    SetText(kBrowseButton, IDS_BROWSE);
    // The base activation puts the stored path back into the edit.
    return FirmUpPage::OnSetActive();
}

void CFirmUpSelectFile::OnBrowse() {
    // The typed path is read first so the dialog opens on it.
    UpdateData(true);
    ui::FileDialogParams params;
    params.open = true;
    params.owner = this;
    params.fileName = path_;
    params.defaultExt = u"vfx";
    params.filter = u"VFX File (*.vfx)|*.vfx|All files (*.*)|*.*||";
    const std::optional<std::u16string> chosen = ui::GetFileName(params);
    // A cancelled dialog leaves both the path and the edit unchanged.
    if (!chosen) return;
    path_ = *chosen;
    UpdateData(false);
}

ui::LRESULT CFirmUpSelectFile::OnWizardNext() {
    UpdateData(true);
    // 0 moves on to the next page; otherwise the warning is shown and -1 keeps the page.
    if (sheet_.CheckVfxFile(path_)) return 0;
    wizardkit::ShowWarning(IDS_SELECT_VFX, 0);
    return -1;
}

}  // namespace fwupdate
