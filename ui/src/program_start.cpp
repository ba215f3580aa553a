#include "ui/program_start.h"

#include <QGuiApplication>
#include <cstdio>

#include "ui/app.h"
#include "ui/modal.h"

namespace ui {

namespace {

// The offscreen platform draws into memory: nobody sees a window or can
// press its buttons.
bool Offscreen() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

std::string RunOffscreenHint(const char* name) {
    return std::string("  To run it offscreen, give it a script that plays its user\n"
                       "  (a text file, one answer or action a line: ok, cancel, click <id>,\n"
                       "  type <text>, ...):\n"
                       "    QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT=FILE ") +
           name + "\n";
}

bool ProgramCanShowWindows(const char* name, int guiStatus) {
    switch (guiStatus) {
        case kGuiOk:
            break;
        case kGuiNoDisplay:
            std::fprintf(stderr, "%s: no display (DISPLAY and WAYLAND_DISPLAY are not set).\n", name);
            std::fputs(RunOffscreenHint(name).c_str(), stderr);
            return false;
        default:
            std::fprintf(stderr, "%s: cannot start the user interface\n", name);
            return false;
    }
    // Nobody answers its windows: no hook of a test, no script.
    if (Offscreen() && GetModalHook() == nullptr) {
        std::fprintf(stderr,
                     "%s: offscreen without QZ_UI_SCRIPT, its windows would wait for input that nobody can "
                     "give, so it ends.\n",
                     name);
        std::fputs(RunOffscreenHint(name).c_str(), stderr);
        return false;
    }
    return true;
}

}  // namespace ui
