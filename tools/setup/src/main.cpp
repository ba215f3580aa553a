// drvsetup: installs the file-output port monitor, the driver package and
// the file-output printer from the folder the program lies in. The command
// line is the user-interface language id. Exit code 1 after an installation
// error box.
#include <cstdio>
#include <cstring>

#include "app.h"
#include "platform/fileops.h"
#include "platform/root.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "ui/app.h"
#include "ui/program_start.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: drvsetup [LANGUAGE]\n"
            "\n"
            "Installs, from the folder the program lies in, the file-output port\n"
            "monitor, the driver \"QZK-8n.inf\" with every driver file and the\n"
            "reference data set, and the printer \"Kestova QZK-8n FileOutput\", into\n"
            "the machine root $QZ_ROOT. LANGUAGE is the language id of its boxes\n"
            "(1033 English, the default; 1031 German, 1036 French, ...). It needs\n"
            "the administrator right: QZ_ELEVATED=1.\n"
            "\n"
            "It shows its boxes on a desktop (DISPLAY or WAYLAND_DISPLAY).\n"
            "%s"
            "\n"
            "Exit status: 0 installed, 1 an installation error (its box named it)\n"
            "or it could not start.\n",
            ui::RunOffscreenHint("drvsetup").c_str());
        return 0;
    }
    ui::GuiSession gui;
    if (!ui::ProgramCanShowWindows("drvsetup", gui.status())) return 1;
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
