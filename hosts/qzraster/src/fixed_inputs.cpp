/*
 * Fixes the clock and host record so runs write the same bytes; the clock's local time is its
 * seconds as UTC.
 */
#include "fixed_inputs.h"

#include <cstring>

namespace qzraster {

std::tm FixedClock::local_time() const {
    const auto t = static_cast<std::time_t>(seconds_);
    std::tm out{};
    // gmtime_r ignores the time zone, so local time equals UTC on every computer.
    gmtime_r(&t, &out);
    return out;
}

YMHostInfo FixedHostInfo() {
    YMHostInfo info{};
    info.sourceKind = 3;
    info.hostVersion = 0x01000000;
    info.secondVersion = 0xFFFFFFFF;
    info.uiVersion = 0;
    info.pcInfo.serverFlag = 0;
    info.pcInfo.osMajor = 10;
    info.pcInfo.osMinor = 0;
    constexpr char kCpu[] = "fixed host";
    // Copies the terminator as well; the rest of the record was zeroed by info{}.
    std::memcpy(info.pcInfo.cpuName, kCpu, sizeof kCpu);
    info.pcInfo.totalPhysMb = 16384;
    info.pcInfo.availPhysMb = 8192;
    info.pcInfo.availVirtMb = 2048;
    return info;
}

}  // namespace qzraster
