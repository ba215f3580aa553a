/*
 * Keeps a clock that exists only in the test. Constructing one installs it as the timer source and
 * keeps the source before it, which the destructor restores. Arm replaces any timer with the same
 * window and id and makes it due one period after the current time. Advance keeps firing the
 * earliest due timer (ties go in arming order), moving the clock to it and rescheduling it one
 * period later.
 */
#include <algorithm>

#include "ui_testing/ui_testing.h"

namespace ui::testing {

ManualTimers::ManualTimers() : previous_(ui::SetTimerSource(this)) {}

ManualTimers::~ManualTimers() { ui::SetTimerSource(previous_); }

void ManualTimers::Advance(std::chrono::milliseconds step) {
    const std::int64_t until = now_ + std::max<std::int64_t>(0, step.count());
    for (;;) {
        const auto next = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.due != b.due ? a.due < b.due : a.armed < b.armed;
        });
        // Example: a 100 ms timer armed at 0 and Advance(250) fires at 100 and 200, leaves the
        // timer due at 300 and leaves the clock at 250.
        if (next == timers_.end() || next->due > until) break;
        now_ = next->due;
        // A period of 0 fires once a millisecond, so that time moves on.
        next->due += std::max<std::int64_t>(1, next->ms);
        // The handler may arm or kill timers: call a copy.
        const std::function<void()> fire = next->fire;
        fire();
    }
    now_ = until;
}

std::optional<ui::UINT> ManualTimers::Period(const ui::Wnd& window, ui::UINT id) const {
    const ui::HWND hwnd = ui::HwndOf(window);
    for (const Timer& t : timers_) {
        if (t.hwnd == hwnd && t.id == id) return t.ms;
    }
    return std::nullopt;
}

void ManualTimers::Arm(ui::HWND hwnd, ui::UINT id, ui::UINT ms, std::function<void()> fire) {
    Disarm(hwnd, id);
    timers_.push_back({hwnd, id, ms, now_ + ms, ++armings_, std::move(fire)});
}

bool ManualTimers::Disarm(ui::HWND hwnd, ui::UINT id) {
    const auto gone = std::remove_if(timers_.begin(), timers_.end(),
                                     [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    const bool armed = gone != timers_.end();
    timers_.erase(gone, timers_.end());
    return armed;
}

}  // namespace ui::testing
