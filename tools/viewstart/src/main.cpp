// viewstart: shows one print file in the viewer. The file is the first
// argument; the viewer reads it from this process's command line and opens
// its file dialog when there is none.
#include <cstdio>

#include "platform/root.h"
#include "platform/sysinfo.h"
#include "starter.h"
#include "ui/app.h"

int main() {
    switch (ui::InitGui()) {
        case ui::kGuiOk:
            break;
        case ui::kGuiNoDisplay:
            std::fputs("viewstart: no display\n", stderr);
            return 1;
        default:
            std::fputs("viewstart: cannot start the user interface\n", stderr);
            return 1;
    }
    const auto program = qz::ProgramFileName();
    const auto programDir = program.empty() ? std::filesystem::path() : qz::OsPath(program).parent_path();
    viewstart::StartViewer(programDir);
    return 0;
}
