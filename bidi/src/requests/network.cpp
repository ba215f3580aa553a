// IP address method, IP settings and host name.
#include <algorithm>
#include <cstring>

#include "bidi/error.h"
#include "joblang/joblang.h"
#include "operation.h"

namespace QzBidi {
namespace {

using detail::Bytes;

// The host name field is a fixed 32 bytes, both in the request and after the status word in the
// answer.
constexpr std::size_t kHostNameBytes = 32;
constexpr std::size_t kHostNameOffset = 4;  // in the answer, after the status word
constexpr std::size_t kIpSettingsBytes = 12;

// These asserts pin the C struct to three 4-byte fields, so the memcpy below sends its bytes in
// the struct's own memory order, unlike the method, which PutBe32 writes big-endian.
static_assert(sizeof(qzbidi_ip_settings_tag) == kIpSettingsBytes);
static_assert(offsetof(qzbidi_ip_settings_tag, subnet_mask) == 4);
static_assert(offsetof(qzbidi_ip_settings_tag, default_gateway) == 8);

// Only methods 0 and 1 are accepted, when sending and when decoding.
bool IsMethod(std::int64_t method) { return method == 0 || method == 1; }

}  // namespace

std::uint32_t SetIpAddressMethod(const Printer& printer, std::int32_t method) {
    const Bytes reply = detail::Run(printer, ResponseCode::SetIpAddressMethod,
                                    detail::StatusAnd(RequestCode::SetIpAddressMethod, [&] {
                                        detail::Require(IsMethod(method));
                                        // The method becomes a 4-byte big-endian word, and
                                        // RequestItem then zero-fills it to 8 bytes.
                                        Bytes payload(4, 0);
                                        joblang::PutBe32(payload.data(), static_cast<std::uint32_t>(method));
                                        return payload;
                                    }));
    return detail::SettingStatus(reply, detail::kShortSettingAnswer);
}

std::uint32_t SetIpSettings(const Printer& printer, const qzbidi_ip_settings_tag& settings) {
    const Bytes reply =
        detail::Run(printer, ResponseCode::SetIpSettings, detail::StatusAnd(RequestCode::SetIpSettings, [&] {
                        Bytes payload(kIpSettingsBytes);
                        std::memcpy(payload.data(), &settings, kIpSettingsBytes);
                        return payload;
                    }));
    return detail::SettingStatus(reply, detail::kShortSettingAnswer);
}

std::uint32_t SetHostName(const Printer& printer, std::string_view name) {
    const Bytes reply =
        detail::Run(printer, ResponseCode::SetHostName, detail::StatusAnd(RequestCode::SetHostName, [&] {
                        Bytes payload(kHostNameBytes, 0);
                        // Longer names are cut at 32 bytes. A name of exactly 32 bytes leaves no
                        // zero terminator, and an empty name sends 32 zero bytes.
                        const std::size_t n = std::min(name.size(), kHostNameBytes);
                        std::memcpy(payload.data(), name.data(), n);
                        return payload;
                    }));
    return detail::SettingStatus(reply, detail::kShortSettingAnswer);
}

IpAddressMethodAnswer DecodeIpAddressMethod(std::span<const std::uint8_t> payload) {
    IpAddressMethodAnswer out;
    out.status = StatusWordOf(payload);
    // The method is read only when the answer holds at least 8 bytes; the range check below runs
    // either way.
    if (payload.size() >= 8) out.method = static_cast<std::int32_t>(joblang::LoadBe32(payload.data() + 4));
    // The status word is not consulted, and an out-of-range method throws InvalidParameter rather
    // than InvalidResponse.
    if (!IsMethod(out.method)) throw Error::InvalidParameter();
    return out;
}

IpAddressMethodAnswer GetIpAddressMethod(const Printer& printer) {
    const Bytes reply =
        detail::Run(printer, ResponseCode::GetIpAddressMethod, detail::StatusAnd(RequestCode::GetIpAddressMethod));
    return DecodeIpAddressMethod(reply);
}

std::string DecodeHostName(std::span<const std::uint8_t> payload) {
    // The answer needs 36 bytes: the status word plus the whole name field.
    if (payload.size() < kHostNameOffset + kHostNameBytes) throw Error::InvalidResponse();
    const std::uint32_t status = StatusWordOf(payload);
    if (status != 0) throw Error(static_cast<std::int32_t>(status));
    const auto* first = payload.data() + kHostNameOffset;
    // The name ends at the first zero byte or at the field end, so a 32-byte name without a
    // terminator comes back whole; the bytes "qz" followed by zeros give "qz".
    const auto* end = std::find(first, first + kHostNameBytes, std::uint8_t{0});
    return std::string(first, end);
}

std::string GetHostName(const Printer& printer) {
    const Bytes reply = detail::Run(printer, ResponseCode::GetHostName, detail::StatusAnd(RequestCode::GetHostName));
    return DecodeHostName(reply);
}

}  // namespace QzBidi
