// The library's application object and the dialog's run.
#pragma once

#include <cstdint>
#include <filesystem>

#include "drvcommon/advdlgparam.h"
#include "ui/app.h"

namespace advdlg {

// Holds the language of the dialog's texts: 1033 until the export sets the
// one it is called with.
class CAdvdlgApp : public ui::WinApp {
public:
    CAdvdlgApp();
};

CAdvdlgApp& TheApp();

// Creates the dialog, copies the record in, runs it modally and copies the
// record out only when it ends with OK. Returns the dialog's end code (-1
// when it could not be shown). The colour list is read from `listPath`.
int RunAdvancedDlg(AdvancedDlgParam& param, const std::filesystem::path& listPath);
int RunAdvancedDlg(AdvancedDlgParam& param);

}  // namespace advdlg
