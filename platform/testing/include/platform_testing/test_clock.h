// A clock that moves only when told to.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/clock.h"

namespace qz::testing {

// Install it with qz::ScopedClockOverride. sleep_for returns at once, having
// moved the clock by the duration; the wall time and the tick count move
// together, except that set() changes the wall time alone (as setting a
// computer's clock does). Local time is UTC plus a fixed offset, so tests do
// not depend on the host's time zone. Safe to use from several threads.
class TestClock final : public Clock {
public:
    // 2023-11-14 22:13:20 UTC.
    static constexpr std::int64_t kDefaultStart = 1'700'000'000;

    explicit TestClock(std::int64_t secondsSince1970 = kDefaultStart);

    // Sets the wall time.
    void set(std::int64_t secondsSince1970);
    // Moves the wall time and the tick count forward (ignores a negative step).
    void advance(std::chrono::milliseconds step);
    // The local time zone's offset from UTC (default 0).
    void set_utc_offset(std::chrono::seconds offset);

    std::int64_t now() const override;
    std::tm local_time() const override;
    std::uint64_t tick_count() const override;
    void sleep_for(std::chrono::milliseconds duration) override;

private:
    mutable std::mutex mutex_;
    std::int64_t wallMs_;  // milliseconds since 1970
    std::uint64_t tickMs_ = 0;
    std::chrono::seconds utcOffset_{0};
};

}  // namespace qz::testing
