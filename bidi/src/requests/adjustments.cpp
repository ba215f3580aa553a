// Colour, firing, alignment, same-colour position and platen-rolling
// adjustments: one 8-byte item each, a reset flag and signed byte values.
#include "operation.h"

namespace QzBidi {
namespace {

using detail::Bytes;
using detail::ByteOf;

constexpr std::uint8_t kReset = 1;

std::uint8_t ResetByte(bool reset) { return reset ? kReset : 0; }

// Sends the status item together with the request item that StatusAnd builds from the payload
// callable, expects the given answer code, and returns what SettingStatus reads from that reply
// with kSettingAnswer as its size.
std::uint32_t Adjust(const Printer& printer, RequestCode request, ResponseCode answer,
                     const std::function<Bytes()>& payload) {
    return detail::SettingStatus(detail::Run(printer, answer, detail::StatusAnd(request, payload)),
                                 detail::kSettingAnswer);
}

// Both alignments: mode, reset, x, y.
std::uint32_t Alignment(const Printer& printer, RequestCode request, bool reset, std::uint8_t mode,
                        std::int8_t x, std::int8_t y) {
    // Both alignments expect ResponseCode::WhiteAlignment as the answer, whichever request code is
    // sent.
    return Adjust(printer, request, ResponseCode::WhiteAlignment, [&] {
        // Only modes 0 and 1 pass; any other mode is refused by Require.
        detail::Require(mode <= 1);
        // A reset sends zero offsets whatever was passed: reset with x=5, y=-3 gives the bytes
        // mode, 1, 0, 0.
        if (reset) x = y = 0;
        return Bytes{mode, ResetByte(reset), ByteOf(x), ByteOf(y)};
    });
}

}  // namespace

std::uint32_t ColorAdjustment(const Printer& printer, std::uint8_t group, bool reset, std::int8_t value,
                              std::int8_t secondValue) {
    return Adjust(printer, RequestCode::ColorAdjustment, ResponseCode::ColorAdjustment, [&] {
        // As with the alignments, a reset zeroes both values while group is still sent as given.
        if (reset) value = secondValue = 0;
        return Bytes{group, ResetByte(reset), ByteOf(value), ByteOf(secondValue)};
    });
}

std::uint32_t FiringAdjustment(const Printer& printer, std::uint8_t mode, std::uint8_t group,
                               std::uint8_t flag, bool reset, std::array<std::int8_t, 4> values) {
    return Adjust(printer, RequestCode::FiringAdjustment, ResponseCode::FiringAdjustment, [&] {
        // A reset zeroes all four values; values is a by-value copy, so the caller's array is
        // untouched.
        if (reset) values = {};
        // Eight bytes: mode, group, flag, reset, then the four values in order.
        return Bytes{mode,           group,          flag,           ResetByte(reset),
                     ByteOf(values[0]), ByteOf(values[1]), ByteOf(values[2]), ByteOf(values[3])};
    });
}

std::uint32_t WhiteColorAlignment(const Printer& printer, bool reset, std::uint8_t mode, std::int8_t x,
                                  std::int8_t y) {
    return Alignment(printer, RequestCode::WhiteColorAlignment, reset, mode, x, y);
}

std::uint32_t WhiteFfAlignment(const Printer& printer, bool reset, std::uint8_t mode, std::int8_t x,
                               std::int8_t y) {
    return Alignment(printer, RequestCode::WhiteFfAlignment, reset, mode, x, y);
}

std::uint32_t SameColorPosition(const Printer& printer, bool reset, std::uint8_t mode, std::uint8_t group,
                                std::int8_t x) {
    return Adjust(printer, RequestCode::SameColorPosition, ResponseCode::SameColorPosition, [&] {
        // Only modes 0 and 1 and groups 0 to 2 pass.
        detail::Require(mode <= 1 && group <= 2);
        if (reset) x = 0;
        return Bytes{mode, group, ResetByte(reset), ByteOf(x)};
    });
}

std::uint32_t PlatenRolling(const Printer& printer, bool reset, std::int8_t rvs, std::int8_t fwd) {
    return Adjust(printer, RequestCode::PlatenRolling, ResponseCode::PlatenRolling, [&] {
        if (reset) rvs = fwd = 0;
        // Three bytes: reset, rvs, fwd, with both offsets zero on a reset.
        return Bytes{ResetByte(reset), ByteOf(rvs), ByteOf(fwd)};
    });
}

// No reset flag here: the four values go as given, one byte each.
std::uint32_t SetPlatenRollingFinal(const Printer& printer, std::array<std::int8_t, 4> values) {
    return Adjust(printer, RequestCode::PlatenRollingFinal, ResponseCode::PlatenRollingFinal, [&] {
        return Bytes{ByteOf(values[0]), ByteOf(values[1]), ByteOf(values[2]), ByteOf(values[3])};
    });
}

}  // namespace QzBidi
