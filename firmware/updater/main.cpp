// fwupdate: brings the firmware of one QZK-8n printer up to a package's
// versions through a six-page wizard. Runs with administrator rights; "demo"
// in the program's name or "-demo" on its command line starts it in demo
// mode, a language code in its name ("eng", "ger", ...) picks the interface
// language.
#include <cstdio>

#include "app.h"
#include "platform/spooler.h"
#include "ui/app.h"

namespace {
fwupdate::CFwupdateApp theApp;
}

int main() {
    qz::SetElevated(true);
    ui::GuiSession gui;
    switch (gui.status()) {
        case ui::kGuiOk:
            break;
        case ui::kGuiNoDisplay:
            std::fputs("fwupdate: no display\n", stderr);
            return 1;
        default:
            std::fputs("fwupdate: cannot start the user interface\n", stderr);
            return 1;
    }
    theApp.InitInstance();
    return theApp.ExitCode();
}
