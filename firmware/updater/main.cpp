// fwupdate: brings the firmware of one QZK-8n printer up to a package's
// versions through a six-page wizard. Runs with administrator rights; "demo"
// in the program's name or "-demo" on its command line starts it in demo
// mode, a language code in its name ("eng", "ger", ...) picks the interface
// language.
#include "firmware/updater/app.h"
#include "wizardkit/wizardkit.h"

namespace {
constexpr char kAbout[] =
    "The QZK-8n firmware updater: brings the firmware of one printer up to the\n"
    "versions of a package (.vfx) through a six-page wizard. The package is\n"
    "chosen on its first page, the printer on its third.\n";

fwupdate::CFwupdateApp theApp;
}

int main() {
    return wizardkit::RunProgram("fwupdate", kAbout, [] {
        theApp.InitInstance();
        return theApp.ExitCode();
    });
}
