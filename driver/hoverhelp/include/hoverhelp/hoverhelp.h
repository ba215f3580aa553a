// Hover help: a mouse hook of the current thread that forwards every mouse
// move over a child of one target window to that window, as WM_MOUSEMOVE in
// the target's client coordinates (wParam: the hook's extra information).
// The target shows the help text for the point in its WM_MOUSEMOVE handler.
//
// The state (hook handle and target) is kept once per module: the library
// is linked statically with hidden symbols, so two modules loaded together
// (the settings page and the advanced dialog) each keep their own.
#pragma once

#include "ui/hooks.h"

namespace hoverhelp {

// Makes `target` the window that receives the moves and hooks the calling
// thread's mouse; a previous hook of this module is removed first. false
// (and nothing hooked) when the hook cannot be set.
bool Start(ui::HWND target);
// Removes the hook and forgets the target; nothing when not started.
void Stop();
// The current target, or null.
ui::HWND Target();
// The hook procedure: posts the move to the target when it is over a child
// of the target with the hit-test code HTCLIENT; always passes the message on.
ui::LRESULT HookProc(int code, ui::WPARAM wParam, ui::LPARAM lParam);

}  // namespace hoverhelp
