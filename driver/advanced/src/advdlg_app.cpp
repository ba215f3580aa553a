#include "advdlg_app.h"

#include "advanced_dlg.h"
#include "platform/resources.h"

namespace advdlg {

CAdvdlgApp::CAdvdlgApp() : ui::WinApp(qz::res::ThisModule()) {}

namespace {
// Made when the library is loaded; it touches no window until a call runs.
CAdvdlgApp theApp;
}  // namespace

CAdvdlgApp& TheApp() { return theApp; }

int RunAdvancedDlg(AdvancedDlgParam& param) { return RunAdvancedDlg(param, DefaultColourListPath()); }

int RunAdvancedDlg(AdvancedDlgParam& param, const std::filesystem::path& listPath) {
    CAdvancedDlg dlg;
    dlg.SetColourListPath(listPath);
    dlg.State() = CopyIn(param);
    const int result = dlg.DoModal();
    if (result == ui::IDOK) {
        CopyOut(dlg.State(), param);
    }
    return result;
}

}  // namespace advdlg
