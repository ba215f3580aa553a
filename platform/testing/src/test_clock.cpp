/*
 * A manual clock for tests: wall time is kept in milliseconds and moved by set or advance, while
 * the tick count moves only with advance, and one mutex guards both so several threads may sleep
 * on it at once. sleep_for never waits.
 */
#include "platform_testing/test_clock.h"

#include <ctime>
#include <thread>

namespace qz::testing {

TestClock::TestClock(std::int64_t secondsSince1970) : wallMs_(secondsSince1970 * 1000) {}

void TestClock::set(std::int64_t secondsSince1970) {
    std::lock_guard lock(mutex_);
    wallMs_ = secondsSince1970 * 1000;
}

void TestClock::advance(std::chrono::milliseconds step) {
    // Zero and negative steps move neither value, so ticks never go backwards.
    if (step.count() <= 0) return;
    std::lock_guard lock(mutex_);
    wallMs_ += step.count();
    tickMs_ += static_cast<std::uint64_t>(step.count());
}

void TestClock::set_utc_offset(std::chrono::seconds offset) {
    std::lock_guard lock(mutex_);
    utcOffset_ = offset;
}

std::int64_t TestClock::now() const {
    std::lock_guard lock(mutex_);
    // Whole seconds, rounded down also before 1970.
    return wallMs_ >= 0 ? wallMs_ / 1000 : -((-wallMs_ + 999) / 1000);
}

std::tm TestClock::local_time() const {
    std::chrono::seconds offset;
    {
        std::lock_guard lock(mutex_);
        offset = utcOffset_;
    }
    // now() takes the lock itself, hence the separate locked read of the offset above; e.g. time 0
    // with offset -1 s gives -1, which gmtime_r renders as 1969-12-31 23:59:59.
    const std::time_t t = static_cast<std::time_t>(now() + offset.count());
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

std::uint64_t TestClock::tick_count() const {
    std::lock_guard lock(mutex_);
    return tickMs_;
}

void TestClock::sleep_for(std::chrono::milliseconds duration) {
    advance(duration);
    // Lets other threads run, as a real sleep would.
    std::this_thread::yield();
}

}  // namespace qz::testing
