#include "platform/clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

namespace qz {
namespace {

// QZ_FIXED_TIME, when it holds a whole decimal number of seconds, fixes the
// wall time of every process started with it (tests of separate programs).
std::optional<std::int64_t> FixedTime() {
    const char* text = std::getenv("QZ_FIXED_TIME");
    if (text == nullptr || *text == '\0') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return static_cast<std::int64_t>(value);
}

class HostClock final : public Clock {
public:
    std::int64_t now() const override {
        if (const auto fixed = FixedTime()) return *fixed;
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    std::tm local_time() const override {
        const std::time_t t = static_cast<std::time_t>(now());
        std::tm out{};
        localtime_r(&t, &out);
        return out;
    }

    std::uint64_t tick_count() const override {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

    void sleep_for(std::chrono::milliseconds duration) override {
        if (duration.count() > 0) std::this_thread::sleep_for(duration);
    }
};

// nullptr: the host clock.
std::atomic<Clock*> gOverride{nullptr};
std::atomic<double> gTimeScale{1.0};

}  // namespace

Clock::~Clock() = default;

Clock& SystemClock() {
    // Never destroyed: a detached thread may still sleep on it while the
    // process exits.
    static HostClock* const clock = new HostClock;
    return *clock;
}

Clock& CurrentClock() {
    Clock* clock = gOverride.load();
    return clock != nullptr ? *clock : SystemClock();
}

ScopedClockOverride::ScopedClockOverride(Clock& clock) : previous_(gOverride.exchange(&clock)) {}

ScopedClockOverride::~ScopedClockOverride() { gOverride.store(previous_); }

std::chrono::milliseconds ScaledWait(std::chrono::milliseconds wait) {
    if (wait.count() <= 0) return wait;
    const double exact = static_cast<double>(wait.count()) * gTimeScale.load();
    // A decimal scale is not exact in binary, so a product meant to be whole
    // can land just above it (100 x 0.07 = 7.000000000000001): within a
    // relative 1e-9 of a whole number counts as that number; else round up.
    const double nearest = std::round(exact);
    const double scaled =
        std::abs(exact - nearest) <= 1e-9 * std::max(1.0, exact) ? nearest : std::ceil(exact);
    // Doubles above the largest count (only from a scale above 1) saturate.
    constexpr auto kMax = std::numeric_limits<std::chrono::milliseconds::rep>::max();
    if (scaled >= static_cast<double>(kMax)) return std::chrono::milliseconds(kMax);
    return std::chrono::milliseconds(
        std::max<std::chrono::milliseconds::rep>(1, static_cast<std::int64_t>(scaled)));
}

ScopedTimeScale::ScopedTimeScale(double factor) {
    if (!(factor > 0.0) || !std::isfinite(factor)) {
        throw std::invalid_argument("time scale must be positive and finite");
    }
    previous_ = gTimeScale.exchange(factor);
}

ScopedTimeScale::~ScopedTimeScale() { gTimeScale.store(previous_); }

}  // namespace qz
