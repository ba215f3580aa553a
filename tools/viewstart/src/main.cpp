// viewstart: shows one print file in the viewer. The file is the first
// argument; the viewer reads it from this process's command line and opens
// its file dialog when there is none.
#include <cstdio>
#include <cstring>

#include "platform/root.h"
#include "platform/sysinfo.h"
#include "starter.h"
#include "ui/app.h"
#include "ui/program_start.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: viewstart [FILE]\n"
            "\n"
            "Shows the print job FILE (.ymk8, .ymk8f) in the print-file viewer,\n"
            "jobview.dll beside the program; without FILE the viewer asks for\n"
            "one.\n"
            "\n"
            "It shows its windows on a desktop (DISPLAY or WAYLAND_DISPLAY).\n"
            "%s"
            "\n"
            "Exit status: 0 the viewer ran or none was found (a box says so),\n"
            "1 it could not start.\n",
            ui::RunOffscreenHint("viewstart").c_str());
        return 0;
    }
    if (!ui::ProgramCanShowWindows("viewstart", ui::InitGui())) return 1;
    const auto program = qz::ProgramFileName();
    const auto programDir = program.empty() ? std::filesystem::path() : qz::OsPath(program).parent_path();
    viewstart::StartViewer(programDir);
    return 0;
}
