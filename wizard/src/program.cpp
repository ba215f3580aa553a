#include <cstdio>

#include "platform/spooler.h"
#include "ui/app.h"
#include "wizardkit/wizardkit.h"

namespace wizardkit {

int RunProgram(const char* name, const std::function<int()>& run) {
    qz::SetElevated(true);
    ui::GuiSession gui;
    switch (gui.status()) {
        case ui::kGuiOk:
            break;
        case ui::kGuiNoDisplay:
            std::fprintf(stderr, "%s: no display\n", name);
            return 1;
        default:
            std::fprintf(stderr, "%s: cannot start the user interface\n", name);
            return 1;
    }
    return run();
}

}  // namespace wizardkit
