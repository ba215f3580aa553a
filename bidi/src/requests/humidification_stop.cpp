// The humidification stop option: 1 (30 minutes), 2 (1 hour), 3 (2 hours).
#include "bidi/error.h"
#include "operation.h"

namespace QzBidi {
namespace {

// The answer must hold the 4-byte status word followed by the option byte at offset 4.
constexpr std::size_t kStopAnswer = 5;
// Takes int64 so that one range check covers both the int32 argument and the decoded byte.
bool IsOption(std::int64_t option) { return option >= 1 && option <= 3; }

}  // namespace

// The option goes out as one byte, which RequestItem pads to 8. Require runs inside the build,
// after connecting but before any exchange, so a bad option throws InvalidParameter.
std::uint32_t SetHumidificationStop(const Printer& printer, std::int32_t option) {
    const detail::Bytes reply = detail::Run(printer, ResponseCode::SetHumidificationStop,
                                            detail::StatusAnd(RequestCode::SetHumidificationStop, [&] {
                                                detail::Require(IsOption(option));
                                                return detail::Bytes{static_cast<std::uint8_t>(option)};
                                            }));
    // Only the answer length is checked here; a nonzero status word is returned, not thrown.
    return detail::SettingStatus(reply, detail::kShortSettingAnswer);
}

HumidificationStopAnswer DecodeHumidificationStop(std::span<const std::uint8_t> payload) {
    if (payload.size() < kStopAnswer) throw Error::InvalidResponse();
    HumidificationStopAnswer out;
    out.status = StatusWordOf(payload);
    out.option = payload[4];
    // The option is checked even when the status word is nonzero, so a failing answer carrying
    // option 0 throws InvalidResponse.
    if (!IsOption(out.option)) throw Error::InvalidResponse();
    return out;
}

HumidificationStopAnswer GetHumidificationStop(const Printer& printer) {
    const detail::Bytes reply = detail::Run(printer, ResponseCode::GetHumidificationStop,
                                            detail::StatusAnd(RequestCode::GetHumidificationStop));
    return DecodeHumidificationStop(reply);
}

}  // namespace QzBidi
