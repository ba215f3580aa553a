#include "ui/timers.h"

namespace ui {
namespace {

// GUI thread only, like the timers.
TimerSource* gSource = nullptr;

}  // namespace

TimerSource::~TimerSource() = default;

TimerSource* SetTimerSource(TimerSource* source) {
    TimerSource* previous = gSource;
    gSource = source;
    return previous;
}

TimerSource* CurrentTimerSource() { return gSource; }

}  // namespace ui
