// Where the window timers of dialogs (Dialog::SetTimer) run: on Qt's timers,
// unless a test installed a source of its own that fires them when the test
// says time has passed (ui_testing's ManualTimers).
#pragma once

#include <functional>

#include "ui/hwnd.h"
#include "ui/types.h"

namespace ui {

class TimerSource {
public:
    virtual ~TimerSource();
    // Timer `id` of window `hwnd`: call `fire` every `ms` milliseconds from
    // now; replaces a timer of that window armed under the same id. `fire`
    // does nothing once the window is gone. GUI thread only.
    virtual void Arm(HWND hwnd, UINT id, UINT ms, std::function<void()> fire) = 0;
    // Whether that timer was armed; it is not any more.
    virtual bool Disarm(HWND hwnd, UINT id) = 0;
};

// Makes `source` run every timer armed from now on (nullptr: Qt's timers);
// returns the source it replaces. Timers armed before keep running where
// they were armed until killed or armed again.
TimerSource* SetTimerSource(TimerSource* source);
// The source in force, nullptr for Qt's timers.
TimerSource* CurrentTimerSource();

}  // namespace ui
