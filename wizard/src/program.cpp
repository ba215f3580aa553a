/*
 * Runs a wizard program. A "--help" anywhere after the path prints the help and returns 0.
 * Otherwise the process is elevated and the GUI session opens, and then run's result, or 1 when no
 * windows can be shown, becomes the exit status.
 */
#include <cstdio>

#include "platform/spooler.h"
#include "platform/sysinfo.h"
#include "ui/app.h"
#include "ui/program_start.h"
#include "wizardkit/wizardkit.h"

namespace wizardkit {

namespace {

// about is printed as given between blank lines, so it carries its own line ends; the dialog
// layer's off-screen hint for this name follows the desktop line.
void PrintHelp(const char* name, const char* about) {
    std::printf(
        "usage: %s [-demo] [--help]\n"
        "\n"
        "%s"
        "\n"
        "  -demo   runs the pages without a printer and sends nothing\n"
        "  --help  this text\n"
        "\n"
        "A copy of the program whose file name holds \"demo\" runs in demo mode\n"
        "too; one whose name holds a language code (eng, chi, fre, ger, spa, ita,\n"
        "jpn, kor, rus, tur, bra) speaks that language, else the settings key\n"
        "decides (README.md, \"Interface language\"). It runs with the\n"
        "administrator right of its own.\n"
        "\n"
        "It shows its windows on a desktop (DISPLAY or WAYLAND_DISPLAY).\n"
        "%s"
        "\n"
        "Exit status: 0 the wizard ended (finished or cancelled, or another copy\n"
        "runs already), 1 it could not start, 3 a line of QZ_UI_SCRIPT could not\n"
        "be carried out.\n",
        name, about, ui::RunOffscreenHint(name).c_str());
}

}  // namespace

int RunProgram(const char* name, const char* about, const std::function<int()>& run) {
    const std::vector<std::u16string> arguments = qz::CommandLineArguments();
    // Index 0 is the program's path and is skipped. Only an exact "--help" matches, so "--HELP"
    // and "--help=x" do not.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--help") {
            PrintHelp(name, about);
            return 0;
        }
    }
    qz::SetElevated(true);
    ui::GuiSession gui;
    // ProgramCanShowWindows reports why the windows cannot be shown, and run is then never called.
    if (!ui::ProgramCanShowWindows(name, gui.status())) return 1;
    return run();
}

}  // namespace wizardkit
