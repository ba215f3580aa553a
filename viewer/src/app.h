// The viewer library's application object and its entry.
#pragma once

#include <cstdint>
#include <string>

#include "jobview/jobview.h"
#include "ui/app.h"

namespace jobview {

// One per module: holds the language every viewer text is loaded in, and the
// dialog while it runs as the main window.
class CJobviewApp : public ui::WinApp {
public:
    CJobviewApp();
};

// The module's application object.
CJobviewApp& TheApp();

// Sets the language from the installation's choice, screens a preview
// request and runs the viewer dialog for it: the dialog's end code, or
// LUMO_REFUSED without showing anything.
std::int32_t RunLumoViewer(CJobviewApp& app, const LUMO_REQUEST& request);

// 1 when `path` is a print file; 0 for an empty or unreadable file and for a
// transfer file, which is first offered for saving under its own extension.
int CheckTransferFile(const std::u16string& path);

}  // namespace jobview
