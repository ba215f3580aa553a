// servicetool: the printer's maintenance procedures as one wizard. Runs with
// administrator rights; "demo" in the program's name or "-demo" on its
// command line starts it in demo mode, a language code in its name ("eng",
// "ger", ...) picks the interface language.
#include "maintenance/src/app.h"
#include "wizardkit/wizardkit.h"

namespace {
servicetool::CServicetoolApp theApp;
}

int main() {
    return wizardkit::RunProgram("servicetool", [] {
        theApp.InitInstance();
        return theApp.ExitCode();
    });
}
