/*
 * Fills the warning page on each activation. It offers Back and Next, puts the package's main
 * version into the version line, and loads the warning, heading and three checklist points in the
 * current language.
 */
#include <string>

#include "firmware/updater/pages.h"
#include "firmware/updater/sheet.h"
#include "firmware/updater/strings.h"
#include "firmware/vfx.h"
#include "platform/text.h"

namespace fwupdate {
namespace {
constexpr int kVersionText = 1005;
constexpr int kWarning = 1009;
constexpr int kCheckHeading = 1010;
constexpr int kPoint1 = 1011;
constexpr int kPoint2 = 1015;
constexpr int kPoint3 = 1013;

// The version's place in text 102 (every translation keeps it).
constexpr std::u16string_view kVersionFormat = u"%01x.%02x.%04x";
}  // namespace

// The red colouring is registered in the constructor, before the page window exists.
CFirmUpFirst::CFirmUpFirst(CFirmUpSheet& sheet) : FirmUpPage(sheet, kFirstPage) { DrawInRed(kWarning); }

bool CFirmUpFirst::OnInitDialog() {
    FirmUpPage::OnInitDialog();
    sheet_.SetLargeBoldFont(GetDlgItem(kWarning));
    return true;
}

bool CFirmUpFirst::OnSetActive() {
    PostButtons(kBack | kNext);
    std::u16string text = LangText(IDS_FIRST_VERSION);
    if (!text.empty()) {
        // A translation without the format placeholder is shown unchanged. A missing text leaves
        // the version control as its template has it.
        const std::size_t at = text.find(kVersionFormat);
        if (at != std::u16string::npos) {
            text.replace(at, kVersionFormat.size(),
                         qz::Utf8ToUtf16(firmware::FormatVersionText(sheet_.GetPackageMainVersion())));
        }
        GetDlgItem(kVersionText).SetWindowText(text);
    }
    SetText(kWarning, IDS_FIRST_WARNING);
    SetText(kCheckHeading, IDS_FIRST_CHECK);
    SetText(kPoint1, IDS_FIRST_POINT_1);
    SetText(kPoint2, IDS_FIRST_POINT_2);
    SetText(kPoint3, IDS_FIRST_POINT_3);
    return FirmUpPage::OnSetActive();
}

}  // namespace fwupdate
