#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform_testing/test_clock.h"

namespace {

using namespace std::chrono_literals;
using qz::testing::TestClock;

TEST(ClockOverride, TenMinuteSleepUnderTestClockMovesItAndReturns) {
    TestClock clock;
    {
        qz::ScopedClockOverride use(clock);
        ASSERT_EQ(&qz::CurrentClock(), &clock);
        const auto start = qz::CurrentClock().now();
        const auto startTick = qz::CurrentClock().tick_count();
        qz::CurrentClock().sleep_for(10min);  // on the test clock: returns at once
        EXPECT_EQ(qz::CurrentClock().now() - start, 600);
        EXPECT_EQ(qz::CurrentClock().tick_count() - startTick, 600000u);
    }
    EXPECT_EQ(&qz::CurrentClock(), &qz::SystemClock());
}

TEST(ClockOverride, NestedOverridesUnwindInOrder) {
    TestClock outer(100);
    TestClock inner(200);
    qz::ScopedClockOverride useOuter(outer);
    {
        qz::ScopedClockOverride useInner(inner);
        EXPECT_EQ(qz::CurrentClock().now(), 200);
    }
    EXPECT_EQ(qz::CurrentClock().now(), 100);
}

TEST(TestClock, WallTimeAndTickMoveTogetherExceptOnSet) {
    TestClock clock;
    EXPECT_EQ(clock.now(), TestClock::kDefaultStart);
    EXPECT_EQ(clock.tick_count(), 0u);
    // Sub-second steps add up to whole seconds.
    for (int i = 0; i < 3; ++i) clock.advance(400ms);
    EXPECT_EQ(clock.now(), TestClock::kDefaultStart + 1);
    EXPECT_EQ(clock.tick_count(), 1200u);
    clock.advance(-5s);
    EXPECT_EQ(clock.tick_count(), 1200u);
    clock.sleep_for(-1ms);  // on the test clock: moves nothing
    EXPECT_EQ(clock.tick_count(), 1200u);
    // Setting the wall time leaves the tick count alone.
    clock.set(42);
    EXPECT_EQ(clock.now(), 42);
    EXPECT_EQ(clock.tick_count(), 1200u);
}

TEST(TestClock, LocalTimeIsUtcPlusTheOffset) {
    const struct {
        std::int64_t seconds;
        std::chrono::seconds offset;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {TestClock::kDefaultStart, 0s, 2023, 11, 14, 22, 13, 20},
        {TestClock::kDefaultStart, 2h, 2023, 11, 15, 0, 13, 20},
        {0, -1s, 1969, 12, 31, 23, 59, 59},
        {-1, 0s, 1969, 12, 31, 23, 59, 59},
    };
    for (const auto& c : cases) {
        TestClock clock(c.seconds);
        clock.set_utc_offset(c.offset);
        const std::tm t = clock.local_time();
        EXPECT_EQ(t.tm_year + 1900, c.year) << c.seconds;
        EXPECT_EQ(t.tm_mon + 1, c.month) << c.seconds;
        EXPECT_EQ(t.tm_mday, c.day) << c.seconds;
        EXPECT_EQ(t.tm_hour, c.hour) << c.seconds;
        EXPECT_EQ(t.tm_min, c.minute) << c.seconds;
        EXPECT_EQ(t.tm_sec, c.second) << c.seconds;
    }
}

TEST(TestClock, SleepsFromSeveralThreadsAllCount) {
    TestClock clock;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&clock] {
            for (int i = 0; i < 1000; ++i) clock.sleep_for(1ms);  // test clock: no real sleep
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(clock.tick_count(), 4000u);
    EXPECT_EQ(clock.now(), TestClock::kDefaultStart + 4);
}

// A detached worker may still sleep on the system clock while the process
// exits; the clock must outlive the exit handlers that run meanwhile.
TEST(SystemClock, StaysUsableWhileTheProcessExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> running{false};
            std::thread([] {
                for (;;) {
                    qz::SystemClock().sleep_for(0ms);
                    running = true;
                }
            }).detach();
            while (!running) {
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The host's wall time in whole seconds from the precise clock, the one the
// system clock reads. std::time reads the kernel's coarse clock, which lags
// it by up to a tick after each second turns, so it cannot bound it.
std::int64_t HostSeconds() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(SystemClock, AgreesWithTheHost) {
    qz::Clock& clock = qz::SystemClock();
    const std::int64_t before = HostSeconds();
    const std::int64_t now = clock.now();
    const std::tm local = clock.local_time();
    const std::int64_t after = HostSeconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    // The broken-down time is one of the instants read around it.
    bool matches = false;
    for (std::time_t t = static_cast<std::time_t>(before); t <= after; ++t) {
        std::tm expected{};
        localtime_r(&t, &expected);
        matches |= expected.tm_year == local.tm_year && expected.tm_yday == local.tm_yday &&
                   expected.tm_hour == local.tm_hour && expected.tm_min == local.tm_min &&
                   expected.tm_sec == local.tm_sec;
    }
    EXPECT_TRUE(matches);

    const auto tick = clock.tick_count();
    // The host clock returns at once from a sleep that is not positive.
    clock.sleep_for(0ms);
    clock.sleep_for(-5ms);
    EXPECT_GE(clock.tick_count(), tick);
}

TEST(ScaledWait, ScaleAppliesRoundingUpAndRestores) {
    const struct {
        double scale;
        std::chrono::milliseconds wait, expected;
    } cases[] = {
        {1.0, 600000ms, 600000ms},
        {1.0, 0ms, 0ms},
        {0.001, 600000ms, 600ms},
        {0.001, 1500ms, 2ms},  // 1.5 rounds up
        {0.001, 1ms, 1ms},     // a positive wait stays positive
        {0.07, 100ms, 7ms},    // 7.000000000000001 in binary
        {0.001, 0ms, 0ms},
        {0.001, -3ms, -3ms},
        {10.0, 250ms, 2500ms},
        {1e30, 1ms, std::chrono::milliseconds::max()},
    };
    for (const auto& c : cases) {
        qz::ScopedTimeScale scale(c.scale);
        EXPECT_EQ(qz::ScaledWait(c.wait), c.expected) << c.scale << " " << c.wait.count();
    }
    EXPECT_EQ(qz::ScaledWait(600000ms), 600000ms);
}

TEST(ScaledWait, InvalidScalesAreRefusedAndChangeNothing) {
    qz::ScopedTimeScale half(0.5);
    for (const double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(qz::ScopedTimeScale{bad}, std::invalid_argument) << bad;
    }
    EXPECT_EQ(qz::ScaledWait(100ms), 50ms);
}

TEST(SystemClock, FixedTimeFromTheEnvironment) {
    struct Case {
        const char* value;
        bool fixed;
    } cases[] = {{"1700000000", true}, {"0", true}, {"17x", false}, {"", false}, {"abc", false}};
    for (const Case& c : cases) {
        ASSERT_EQ(setenv("QZ_FIXED_TIME", c.value, 1), 0);
        const std::int64_t now = qz::SystemClock().now();
        if (c.fixed) {
            EXPECT_EQ(now, std::strtoll(c.value, nullptr, 10)) << c.value;
        } else {
            EXPECT_GT(now, 1'600'000'000) << c.value;
        }
    }
    unsetenv("QZ_FIXED_TIME");
    EXPECT_GT(qz::SystemClock().now(), 1'600'000'000);
}

}  // namespace
