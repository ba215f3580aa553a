// The library's one export.
#include "advdlg_app.h"
#include "ui/app.h"

extern "C" [[gnu::visibility("default")]] void AdvancedDlg(AdvancedDlgParam* param, std::uint16_t language) {
    if (param == nullptr) {
        return;
    }
    try {
        // Without a display nothing is shown and the record stays as it is.
        if (ui::InitGui() != ui::kGuiOk) {
            return;
        }
        advdlg::TheApp().SetLanguage(language);
        advdlg::RunAdvancedDlg(*param);
    } catch (...) {
        // Nothing crosses into the caller, which may not be C++ at all.
    }
}
