/*
 * Builds the About dialog from this module's template. At initialization it fills the version and
 * notice texts from the language table and scales the picture control.
 */
#include "firmware/updater/about_dlg.h"

#include "envhelpers/envhelpers_ui.h"
#include "firmware/updater/page_ids.h"
#include "firmware/updater/strings.h"
#include "platform/resources.h"
#include "wizardkit/wizardkit.h"

namespace fwupdate {
namespace {
constexpr int kVersionText = 1005;
constexpr int kNoticeText = 1008;
constexpr int kPicture = 1033;
}  // namespace

CAboutDlg::CAboutDlg(ui::Wnd* parent) : Dialog(qz::res::ThisModule(), kAboutDlg, parent) {}

bool CAboutDlg::OnInitDialog() {
    // The base initialization runs first so the controls exist before their texts are set.
    Dialog::OnInitDialog();
    envhelpers::SetLangText(GetDlgItem(kVersionText), IDS_ABOUT_VERSION);
    envhelpers::SetLangText(GetDlgItem(kNoticeText), IDS_ABOUT_NOTICE);
    wizardkit::ScaleAboutPicture(*this, kPicture);
    return true;
}

}  // namespace fwupdate
