// The thread's posted-message queue: one FIFO for PostMessageW and
// Dialog::PostMessage, filled from any thread and emptied on the GUI thread.
#pragma once

#include "ui/hwnd.h"

namespace ui::detail {

// Queues the message for the window; false before there is an application.
// When it comes to run, a window that is gone by then drops it. Delivery is
// in posting order, also into modal loops opened by an earlier message.
// `toMap`: straight to the message map of the Dialog the handle belongs to,
// past a window procedure registered for it (Dialog::PostMessage).
bool PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool toMap = false);

}  // namespace ui::detail
