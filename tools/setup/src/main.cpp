// drvsetup: installs the file-output port monitor, the driver package and
// the file-output printer from the folder the program lies in. The command
// line is the user-interface language id. Exit code 1 after an installation
// error box.
#include <cstdio>

#include "app.h"
#include "platform/fileops.h"
#include "platform/root.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "ui/app.h"

int main() {
    ui::GuiSession gui;
    switch (gui.status()) {
        case ui::kGuiOk:
            break;
        case ui::kGuiNoDisplay:
            std::fputs("drvsetup: no display\n", stderr);
            return 1;
        default:
            std::fputs("drvsetup: cannot start the user interface\n", stderr);
            return 1;
    }
    // The package and the port monitor's files are read beside the program,
    // wherever it was started from.
    const std::u16string program = qz::ProgramFileName();
    if (!program.empty()) {
        const std::u16string folder = qz::Utf8ToUtf16(qz::OsPath(program).parent_path().native());
        if (!win::SetCurrentDirectoryW(folder.c_str())) {
            std::fputs("drvsetup: cannot enter the program's folder\n", stderr);
            return 1;
        }
    }
    std::u16string commandLine;
    const auto args = qz::CommandLineArguments();
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (i > 1) commandLine += u' ';
        commandLine += args[i];
    }
    drvsetup::CZanfoldApp app;
    app.SetCommandLine(commandLine);
    app.InitInstance();
    return app.ExitInstance();
}
