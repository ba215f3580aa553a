// SetClock: the printer counts local wall-clock seconds from 2000-01-01 00:00
// and knows nothing of daylight-saving time.
#include <cerrno>
#include <ctime>

#include "bidi/error.h"
#include "joblang/joblang.h"
#include "operation.h"

namespace QzBidi {
namespace {

// mktime of a broken-down time taken as standard time. A refusal is 1000;
// (time_t)-1 is also a real second (1969-12-31 23:59:59 UTC), so errno tells
// the two apart.
std::int64_t AsStandardTime(std::tm tm) {
    tm.tm_isdst = 0;
    errno = 0;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && errno != 0) throw Error::InvalidParameter();
    return static_cast<std::int64_t>(t);
}

}  // namespace

std::uint32_t ClockValue(std::int64_t time) {
    ::tzset();
    const auto t = static_cast<std::time_t>(time);
    if (static_cast<std::int64_t>(t) != time) throw Error::InvalidParameter();
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) throw Error::InvalidParameter();
    // Converting the local fields back as standard time moves a summer time
    // one hour later: the printer gets the wall clock as it reads.
    const std::int64_t t1 = AsStandardTime(local);
    std::tm epoch{};
    epoch.tm_year = 100;  // 2000
    epoch.tm_mon = 0;
    epoch.tm_mday = 1;
    const std::int64_t t0 = AsStandardTime(epoch);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t1 - t0));
}

std::uint32_t SetClock(const Printer& printer, std::int64_t time) {
    const detail::Bytes reply =
        detail::Run(printer, ResponseCode::SetClock, detail::StatusAnd(RequestCode::SetClock, [&] {
                        detail::Bytes payload(4, 0);
                        joblang::PutBe32(payload.data(), ClockValue(time));
                        return payload;
                    }));
    return detail::SettingStatus(reply, detail::kSettingAnswer);
}

}  // namespace QzBidi
