// The thread's posted-message queue: one FIFO for PostMessageW and
// Dialog::PostMessage, filled from any thread and emptied on the GUI thread.
#pragma once

#include <cstddef>
#include <functional>

#include "ui/hwnd.h"

class QObject;

namespace ui::detail {

// Opens the queue: on the GUI thread, the application alive (every GUI entry
// does so as it checks the application). It closes as the application's
// destructor begins; posts are refused until it opens again.
void OpenPostQueue();

// Whether the caller runs on the thread the queue was opened on.
bool OnGuiThread();

// Queues the message for the window; false while the queue is not open.
// When it comes to run, a window that is gone by then drops it. Delivery is
// in posting order, also into modal loops opened by an earlier message.
// `toMap`: straight to the message map of the Dialog the handle belongs to,
// past a window procedure registered for it (Dialog::PostMessage).
bool PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool toMap = false);

// Whether `object` is the queue itself. Its wake events are made by the
// posting thread and read under the queue's lock; an application-wide event
// filter passes them by unread.
bool IsPostQueue(const QObject* object);

// Queues `call` to run on the GUI thread in turn with the messages; false
// while the queue is not open.
bool PostCall(std::function<void()> call);

// The messages `message` queued for `hwnd` and not yet run: DropPosted
// removes them, DeliverPostedNow runs them at once, in their order, as the
// queue would have. The other messages keep their places. How many there
// were. On the GUI thread.
std::size_t DropPosted(HWND hwnd, UINT message);
std::size_t DeliverPostedNow(HWND hwnd, UINT message);

}  // namespace ui::detail
