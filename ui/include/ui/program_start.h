// A program's start-up: whether its windows can reach its user, and what
// to tell the user when they cannot.
#pragma once

#include <string>

namespace ui {

// Lines telling how to run the program `name` where nobody sits at it:
// offscreen, with a script that plays its user. Each is indented by two
// spaces and ends with a line break; for help texts and the words below.
std::string RunOffscreenHint(const char* name);

// After InitGui or a GuiSession gave `guiStatus` to the program `name`:
// true when its windows can be used. Otherwise it writes to standard error
// why not, in words that name the program, and returns false:
//  - no display: how to run it offscreen, with a script in its user's place;
//  - offscreen without QZ_UI_SCRIPT (nor a test's modal hook): its windows
//    would wait for input that nobody can give, so it ends rather than hang;
//  - the user interface cannot start (another thread owns the application).
bool ProgramCanShowWindows(const char* name, int guiStatus);

}  // namespace ui
