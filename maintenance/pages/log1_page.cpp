#include <filesystem>
#include <system_error>

#include "envhelpers/envhelpers.h"
#include "maintenance/pages/log_pages.h"
#include "maintenance/pages/page_kit.h"
#include "maintenance/procedure_texts.h"
#include "maintenance/context/page_context.h"
#include "maintenance/context/printer_read.h"
#include "maintenance/strings.h"
#include "platform/clock.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/userdirs.h"
#include "ui/modal.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {
namespace {


// Creates the file empty (or empties it) and closes it again; as the
// download opens it, so a planted link is refused here already.
bool CreateEmptyFile(const std::u16string& path) {
    const std::unique_ptr<LogFile> file = OpenLogFile(path);
    return file && file->Close();
}

// A typed folder read as every path is ("C:" the machine root, a backslash a
// separator); a relative one made absolute, so the page names the folder the
// file really lands in. Ends in a separator.
std::u16string ResolvedFolder(const std::u16string& typed) {
    std::filesystem::path folder = qz::OsPath(maintenance::EnsureTrailingBackslash(typed));
    std::error_code ec;
    if (folder.is_relative()) {
        if (std::filesystem::path absolute = std::filesystem::absolute(folder, ec); !ec) folder = std::move(absolute);
    }
    return maintenance::EnsureTrailingBackslash(qz::Utf8ToUtf16(folder.lexically_normal().native()));
}

}  // namespace

CLog1Page::CLog1Page(PageContext& context) : PropertyPage(qz::res::ThisModule(), kLog1PageId), context_(context) {
    OnCommand(kLogBrowseButton, ui::BN_CLICKED, [this] { OnBrowse(); });
}

CLog1Page::~CLog1Page() = default;

void CLog1Page::DoDataExchange(ui::DataExchange& dx) { ui::DDX_Text(dx, kLogFolderEdit, folder_); }

bool CLog1Page::OnInitDialog() {
    PropertyPage::OnInitDialog();
    context_.SetBoldFont(GetDlgItem(kLog1StepTitle));
    SetPageTexts(*this, {{kLog1StepTitle, IDS_STEP_1},
                         {kLog1Heading, IDS_LOG_TITLE},
                         {kLog1Text, IDS_LOG_INSTRUCTIONS},
                         {kLogBrowseButton, IDS_BROWSE}});
    return true;
}

bool CLog1Page::OnSetActive() {
    context_.SetWizardButtonsLater(kBack | kNext);
    folder_ = !context_.State().GetLogFolder().empty() ? context_.State().GetLogFolder() : qz::DocumentsFolder();
    UpdateData(false);
    return true;
}

void CLog1Page::OnBrowse() {
    UpdateData(true);
    std::u16string title;
    envhelpers::LoadLangString(IDS_LOG_BROWSE_TITLE, title);
    const std::optional<std::u16string> chosen = ui::BrowseForFolder(this, title, folder_);
    if (!chosen) return;
    folder_ = maintenance::EnsureTrailingBackslash(*chosen);
    context_.State().SetLogFolder(folder_);
    UpdateData(false);
}

ui::LRESULT CLog1Page::OnWizardBack() {
    context_.SetReturnPage(kLog1PageId);
    return kMainPageId;
}

ui::LRESULT CLog1Page::OnWizardNext() {
    std::u16string code;
    std::u16string serial;
    std::u16string mac;
    if (!ReadOrStay(context_, context_.Requests().ReadPrinterInfo(code, serial, mac))) return -1;
    // A folder typed into the edit serves this file only; Browse remembers.
    UpdateData(true);
    folder_ = ResolvedFolder(folder_);
    UpdateData(false);
    const std::u16string path = maintenance::MakeLogFileName(folder_, serial, qz::CurrentClock().now());

    ui::LRESULT next = 0;
    if (!IsDemoMode() && !CreateEmptyFile(path)) {
        wizardkit::ShowInfo(IDS_LOG_CANNOT_CREATE, this);
        next = -1;
    }
    context_.State().SetLogFilePath(path);
    return next;
}


}  // namespace servicetool
