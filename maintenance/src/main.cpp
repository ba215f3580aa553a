// servicetool: the printer's maintenance procedures as one wizard. Runs with
// administrator rights; "demo" in the program's name or "-demo" on its
// command line starts it in demo mode, a language code in its name ("eng",
// "ger", ...) picks the interface language.
#include "maintenance/src/app.h"
#include "wizardkit/wizardkit.h"

namespace {
constexpr char kAbout[] =
    "The QZK-8n maintenance wizard: pick a printer queue and a procedure\n"
    "(the firing adjustment, the alignments, the circulation schedule, the\n"
    "log download and more) and it leads you through it with the printer.\n";

servicetool::CServicetoolApp theApp;
}

int main() {
    return wizardkit::RunProgram("servicetool", kAbout, [] {
        theApp.InitInstance();
        return theApp.ExitCode();
    });
}
