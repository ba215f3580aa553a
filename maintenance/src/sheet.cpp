#include "sheet.h"

#include <string>

#include "about_dlg.h"
#include "app.h"
#include "envhelpers/envhelpers.h"
#include "maintenance/strings.h"
#include "page_table.h"
#include "platform/resources.h"
#include "ui/image.h"

namespace servicetool {
namespace {

// The system-menu entry of the About box, and the commands that open it.
constexpr ui::UINT kAboutCommand = 16;
constexpr ui::UINT kAboutLast = 31;
constexpr std::uint16_t kSheetIcon = 166;

std::u16string Text(std::uint32_t id) {
    std::u16string text;
    envhelpers::LoadLangString(id, text);
    return text;
}

}  // namespace

CRuloSheet::CRuloSheet(ui::Wnd* parent)
    : WizardSheet(qz::res::ThisModule(), Text(IDS_APP_TITLE), parent), RequestFacade([] {
          const CServicetoolApp* app = CServicetoolApp::Current();
          return app != nullptr && app->IsDemo();
      }) {
    SetSheetIcon(ui::LoadIcon(qz::res::ThisModule(), kSheetIcon, 16));
    for (const PageRow& row : RuloPageRows()) {
        pages_.push_back(row.make(*this));
        AddPage(pages_.back().get());
    }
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

CRuloSheet::~CRuloSheet() = default;

bool CRuloSheet::OnInitDialog() {
    const bool result = WizardSheet::OnInitDialog();
    const std::u16string about = Text(IDS_ABOUT_MENU);
    if (!about.empty()) {
        GetSystemMenu().AppendMenu(ui::MF_SEPARATOR);
        GetSystemMenu().AppendMenu(ui::MF_STRING, kAboutCommand, about);
    }
    return result;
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

void CRuloSheet::SetWizardButtonsLater(unsigned flags) { buttons_.Request(*this, flags); }

void CRuloSheet::SetCancelText(std::uint32_t stringId) {
    std::u16string text;
    if (envhelpers::LoadLangString(stringId, text) != 0) return;
    GetDlgItem(ui::IDCANCEL).SetWindowText(text);
}

}  // namespace servicetool
