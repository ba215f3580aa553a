// Time as the components see it: the wall clock, a millisecond tick count and
// sleeping, behind one process-wide clock that tests replace.
//
// Production code asks CurrentClock() and keeps its constants as they are;
// a test installs its own clock (platform_testing/test_clock.h) with
// ScopedClockOverride, so a ten-minute sleep passes at once. Waits that no
// clock can shorten (on an event, a socket, another process) go through
// ScaledWait, which a test may shrink with ScopedTimeScale.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace qz {

class Clock {
public:
    virtual ~Clock();

    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual std::int64_t now() const = 0;
    // now() as broken-down local time.
    virtual std::tm local_time() const = 0;
    // Milliseconds since an arbitrary start; never goes back.
    virtual std::uint64_t tick_count() const = 0;
    // Returns after `duration` has passed on this clock (at once when it is
    // not positive).
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

// The host's clock: system time, the local time zone, a monotonic tick.
// Environment QZ_FIXED_TIME (decimal seconds since 1970) fixes its wall time.
Clock& SystemClock();

// The clock in force for the whole process: the innermost override, else the
// system clock.
Clock& CurrentClock();

// Makes `clock` the process's clock until destroyed, then restores the clock
// that was in force. Overrides nest; destroy them in reverse order.
class ScopedClockOverride {
public:
    explicit ScopedClockOverride(Clock& clock);
    ~ScopedClockOverride();
    ScopedClockOverride(const ScopedClockOverride&) = delete;
    ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

private:
    Clock* previous_;
};

// `wait` multiplied by the process's time scale (1 unless a test set
// another), rounded up to whole milliseconds, so a positive wait never
// becomes 0 (which would mean "do not wait"). Callers keep "wait forever"
// out of it.
std::chrono::milliseconds ScaledWait(std::chrono::milliseconds wait);

// Sets the time scale until destroyed, then restores the previous one.
// `factor` must be positive and finite (else std::invalid_argument).
class ScopedTimeScale {
public:
    explicit ScopedTimeScale(double factor);
    ~ScopedTimeScale();
    ScopedTimeScale(const ScopedTimeScale&) = delete;
    ScopedTimeScale& operator=(const ScopedTimeScale&) = delete;

private:
    double previous_;
};

}  // namespace qz
