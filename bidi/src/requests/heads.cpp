// Head serial numbers and V-ratings.
#include <cstring>

#include "joblang/joblang.h"
#include "operation.h"

namespace QzBidi {
namespace {

using detail::Bytes;

// The serial follows the group and flag words at offset 8 and takes up to 8 bytes.
constexpr std::size_t kSerialOffset = 8;
constexpr std::size_t kSerialBytes = 8;
constexpr std::size_t kRatingOffset = 8;
// Ratings 0 to 17 are taken.
constexpr std::uint32_t kMaxRating = 17;

// Bytes 0-3 the group and 4-7 the flag, each a 32-bit number of one byte.
Bytes HeadPayload(std::uint8_t group, std::uint8_t flag, std::size_t size) {
    // Only groups 0 to 2 and flags 0 to 1 pass; the zero fill pads every byte the caller does not
    // write.
    detail::Require(group <= 2 && flag <= 1);
    Bytes payload(size, 0);
    // Each one-byte value fills a whole 32-bit word, so group 2 takes bytes 0 to 3.
    joblang::PutBe32(payload.data(), group);
    joblang::PutBe32(payload.data() + 4, flag);
    return payload;
}

}  // namespace

std::uint32_t SetHeadSerialNumber(const Printer& printer, std::uint8_t group, std::uint8_t flag,
                                  std::string_view serial) {
    const Bytes reply = detail::Run(printer, ResponseCode::SetHeadSerialNumber,
                                    detail::StatusAnd(RequestCode::SetHeadSerialNumber, [&] {
                                        Bytes payload = HeadPayload(group, flag, kSerialOffset + kSerialBytes);
                                        // A serial longer than 8 bytes is refused; a shorter one
                                        // stays zero-padded, with no terminator added.
                                        detail::Require(serial.size() <= kSerialBytes);
                                        std::memcpy(payload.data() + kSerialOffset, serial.data(), serial.size());
                                        return payload;
                                    }));
    return detail::SettingStatus(reply, detail::kSettingAnswer);
}

std::uint32_t SetHeadVRating(const Printer& printer, std::uint8_t group, std::uint8_t flag,
                             std::int32_t rating) {
    const Bytes reply = detail::Run(printer, ResponseCode::SetHeadVRating,
                                    detail::StatusAnd(RequestCode::SetHeadVRating, [&] {
                                        // 16 bytes: the group and flag words, the rating word at
                                        // offset 8, then 4 zero bytes.
                                        Bytes payload = HeadPayload(group, flag, 16);
                                        // Unsigned, so a negative rating is out of range too.
                                        const auto value = static_cast<std::uint32_t>(rating);
                                        // A rating of -1 becomes 0xFFFFFFFF after the cast and
                                        // fails this check.
                                        detail::Require(value <= kMaxRating);
                                        joblang::PutBe32(payload.data() + kRatingOffset, value);
                                        return payload;
                                    }));
    return detail::SettingStatus(reply, detail::kSettingAnswer);
}

}  // namespace QzBidi
