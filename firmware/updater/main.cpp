// fwupdate: brings the firmware of one QZK-8n printer up to a package's
// versions through a six-page wizard. Runs with administrator rights; "demo"
// in the program's name or "-demo" on its command line starts it in demo
// mode, a language code in its name ("eng", "ger", ...) picks the interface
// language.
#include "firmware/updater/app.h"
#include "wizardkit/wizardkit.h"

namespace {
fwupdate::CFwupdateApp theApp;
}

int main() {
    return wizardkit::RunProgram("fwupdate", [] {
        theApp.InitInstance();
        return theApp.ExitCode();
    });
}
