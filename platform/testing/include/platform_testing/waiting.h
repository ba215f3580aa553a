// Waiting on a condition rather than on the clock: a test waits until what
// it needs has happened, however slow a loaded machine makes it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace qz::testing {

// How long a condition wait goes on before it gives up: a guard against a
// hang, far beyond what any working program needs, never a timing under test.
inline constexpr std::chrono::seconds kHangLimit{120};

// Checks `done` every millisecond until it holds (true) or `limit` passed
// (false).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kHangLimit);

// The calling thread's kernel id, for AwaitAsleep from another thread.
pid_t ThisThreadId();

// Waits until thread `tid` (of this process, or the main thread of another
// by its process id) sleeps in the kernel, blocked on a lock, an event, a
// socket or a pipe: seen asleep on several readings in a row, so that a
// passing sleep on the way there does not count. False when it did not
// within `limit` or the thread ended.
bool AwaitAsleep(pid_t tid, std::chrono::milliseconds limit = kHangLimit);

}  // namespace qz::testing
