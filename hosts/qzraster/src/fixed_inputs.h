// The inputs a job takes from its surroundings, made fixed so that two runs
// on any computer write the same bytes: the clock the job stamps are read
// from, and the host information record.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

#include "imgproc/rasterprep.h"
#include "platform/clock.h"

namespace qzraster {

// A wall clock that stands at `seconds` since 1970 (local time = UTC); the
// tick count and sleeping are the system clock's.
class FixedClock final : public qz::Clock {
public:
    explicit FixedClock(std::int64_t seconds) : seconds_(seconds) {}
    std::int64_t now() const override { return seconds_; }
    std::tm local_time() const override;
    std::uint64_t tick_count() const override { return qz::SystemClock().tick_count(); }
    void sleep_for(std::chrono::milliseconds duration) override { qz::SystemClock().sleep_for(duration); }

private:
    std::int64_t seconds_;
};

// The host information of no particular program or computer: source kind 3,
// version 1.0.0.0, no second or interface version, a 64-bit Windows 10
// workstation with CPU name "fixed host", 16384 MB of memory, 8192 MB free,
// 2 GB of virtual space free.
YMHostInfo FixedHostInfo();

}  // namespace qzraster
