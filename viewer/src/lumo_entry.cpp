#include <filesystem>
#include <system_error>

#include "app.h"
#include "envhelpers/envhelpers.h"
#include "envhelpers/envhelpers_ui.h"
#include "main_dialog.h"
#include "platform/fileops.h"
#include "platform/resources.h"
#include "request.h"
#include "ui/modal.h"
#include "ui/wnd.h"

namespace jobview {

CJobviewApp::CJobviewApp() : ui::WinApp(qz::res::ThisModule()) {}

namespace {
// Made when the module is loaded; it touches no window until a request runs.
CJobviewApp theApp;
}  // namespace

CJobviewApp& TheApp() { return theApp; }

namespace {

constexpr std::u16string_view kTransferFilter = u"QZK-8n Trans File (*.ymtr)|*.ymtr|All Files (*.*)|*.*|";
// Hide read-only, prompt before overwriting, explorer style, resizable.
constexpr std::uint32_t kSaveAsFlags = 0x880006;
static_assert(kSaveAsFlags == (ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT | ui::OFN_EXPLORER |
                               ui::OFN_ENABLESIZING));

// The chosen file is replaced whole or not at all: a copy that fails leaves
// the file that was there.
bool CopyOver(const std::u16string& from, const std::u16string& to) {
    std::error_code ec;
    if (std::filesystem::equivalent(FsPath(from), FsPath(to), ec)) return false;
    return win::CopyFileW(from.c_str(), to.c_str(), 0) != 0;
}

// Clears the dialog's registrations when the call ends, however it ends.
class MainWindowScope {
public:
    MainWindowScope(CJobviewApp& app, ui::Wnd& dialog) : app_(app) {
        app_.SetMainWnd(&dialog);
        envhelpers::SetErrorBoxOwner(&dialog);
    }
    ~MainWindowScope() {
        app_.SetMainWnd(nullptr);
        envhelpers::SetErrorBoxOwner(nullptr);
    }
    MainWindowScope(const MainWindowScope&) = delete;
    MainWindowScope& operator=(const MainWindowScope&) = delete;

private:
    CJobviewApp& app_;
};

}  // namespace

int CheckTransferFile(const std::u16string& path) {
    switch (ReadLeadKind(path)) {
        case LeadKind::kUnusable: return 0;
        case LeadKind::kPrintFile: return 1;
        case LeadKind::kTransfer: break;
    }
    const ui::Wnd foreground = ui::GetForegroundWindow();
    ui::FileDialogParams params;
    params.open = false;
    params.owner = foreground.IsNull() ? nullptr : &foreground;
    params.defaultExt = u".ymtr";
    params.filter = std::u16string(kTransferFilter);
    params.flags = kSaveAsFlags;
    // The caller deletes the original once we return, so a copy that fails
    // is reported and the choice offered again until it works or the user
    // cancels.
    while (const std::optional<std::u16string> chosen = ui::GetFileName(params)) {
        if (CopyOver(path, *chosen)) break;
        envhelpers::ShowError(572, -1);
    }
    return 0;
}

std::int32_t RunLumoViewer(CJobviewApp& app, const LUMO_REQUEST& request) {
    app.SetLanguage(envhelpers::GetViewerLanguage());
    CHEPLumoDlg dialog;
    MainWindowScope scope(app, dialog);
    std::u16string path;
    if (request.nMode == LUMO_MODE_PREVIEW) {
        path = RequestPath(request);
        if (CheckTransferFile(path) != 1) return LUMO_REFUSED;
    } else if (request.nMode != LUMO_MODE_VIEWER) {
        return LUMO_REFUSED;
    }
    dialog.SetRequestMode(request.nMode);
    if (request.nMode == LUMO_MODE_PREVIEW) dialog.SetRequestPath(path);
    return dialog.DoModal();
}

}  // namespace jobview
