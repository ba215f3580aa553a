#include "maintenance/src/sheet.h"

#include <optional>
#include <string>

#include "envhelpers/envhelpers.h"
#include "maintenance/src/about_dlg.h"
#include "maintenance/src/app.h"
#include "maintenance/page_table/page_table.h"
#include "maintenance/readers.h"
#include "maintenance/strings.h"
#include "platform/resources.h"

namespace servicetool {
namespace {

constexpr std::uint16_t kSheetIcon = 166;

std::u16string Text(std::uint32_t id) {
    std::u16string text;
    envhelpers::LoadLangString(id, text);
    return text;
}

}  // namespace

CRuloSheet::CRuloSheet(ui::Wnd* parent)
    : KitSheet(qz::res::ThisModule(), Text(IDS_APP_TITLE), parent, wizardkit::kMaintenanceButtons, kSheetIcon),
      requests_([] {
          const CServicetoolApp* app = CServicetoolApp::Current();
          return app != nullptr && app->IsDemo();
      }) {
    for (const PageRow& row : RuloPageRows()) {
        pages_.push_back(row.make(*this));
        AddPage(pages_.back().get());
    }
}

CRuloSheet::~CRuloSheet() = default;

bool CRuloSheet::OnInitDialog() {
    const bool result = WizardSheet::OnInitDialog();
    AppendAboutEntry(Text(IDS_ABOUT_MENU));
    return result;
}

void CRuloSheet::ShowAbout() {
    CAboutDlg about(this);
    about.DoModal();
}

void CRuloSheet::ShowRequestError(int code) const {
    const std::optional<Setting> write = requests_.UnansweredWrite();
    if (write && qzbidi_error_kind_of(code) == QZBIDI_KIND_UNANSWERED) {
        wizardkit::ShowWarning(static_cast<std::uint32_t>(maintenance::UnansweredWriteString(*write)), code);
        return;
    }
    servicetool::ShowRequestError(code);
}

void CRuloSheet::GotoPage(int dialogId) {
    for (int i = 0; i < GetPageCount(); ++i) {
        if (GetPage(i)->templateId() == dialogId) {
            SetActivePage(i);
            return;
        }
    }
}

ui::PropertyPage* CRuloSheet::FindPage(int dialogId) const {
    for (const auto& page : pages_) {
        if (page->templateId() == dialogId) return page.get();
    }
    return nullptr;
}

void CRuloSheet::SetCancelText(std::uint32_t stringId) {
    std::u16string text;
    if (envhelpers::LoadLangString(stringId, text) != 0) return;
    GetDlgItem(ui::IDCANCEL).SetWindowText(text);
}

}  // namespace servicetool
