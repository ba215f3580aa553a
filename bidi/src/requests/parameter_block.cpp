/*
 * Reads a parameter block: a status word, two signed 32-bit values, and length-prefixed data
 * guarded by a 32-bit word sum. GetParameterBlock sends only the block request, with no status
 * item, carrying the block id as a big-endian word. DecodeParameterBlock throws a nonzero status
 * as its own error before it checks the full layout, then verifies the length and the sum before
 * copying the data.
 */
#include <cstring>

#include "bidi/error.h"
#include "bidi/printer_info.h"
#include "joblang/joblang.h"
#include "operation.h"

namespace QzBidi {
namespace {

// Answer 7: status word, 4 unread bytes, first value, second value, data
// length L, L data bytes, the word sum of the data.
constexpr std::size_t kValue1Offset = 8;
constexpr std::size_t kValue2Offset = 12;
constexpr std::size_t kLengthOffset = 16;
constexpr std::size_t kDataOffset = 20;
constexpr std::size_t kSumBytes = 4;
// With L = 0 an answer still needs 24 bytes: 20 bytes of fixed fields and the 4-byte sum.
constexpr std::size_t kMinimumAnswer = kDataOffset + kSumBytes;
static_assert(kMinimumAnswer == 24);

}  // namespace

// Adds big-endian 32-bit words modulo 2^32 and pads a trailing 1 to 3 bytes with zeros on the
// right; for 01 02 03 04 05 this gives 0x01020304 + 0x05000000 = 0x06020304.
std::uint32_t WordSum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) sum += joblang::LoadBe32(bytes.data() + i);
    if (i < bytes.size()) {
        std::uint8_t last[4] = {0, 0, 0, 0};
        std::memcpy(last, bytes.data() + i, bytes.size() - i);
        sum += joblang::LoadBe32(last);
    }
    return sum;
}

ParameterBlock DecodeParameterBlock(std::span<const std::uint8_t> payload) {
    // Status is checked before the full size, so a short error answer still reports the printer's
    // own code.
    if (payload.size() < 4) throw Error::InvalidResponse();
    ParameterBlock block;
    block.status = StatusWordOf(payload);
    if (block.status != 0) throw Error(static_cast<std::int32_t>(block.status));
    if (payload.size() < kMinimumAnswer) throw Error::InvalidResponse();
    block.value1 = static_cast<std::int32_t>(joblang::LoadBe32(payload.data() + kValue1Offset));
    block.value2 = static_cast<std::int32_t>(joblang::LoadBe32(payload.data() + kValue2Offset));
    const std::uint32_t length = joblang::LoadBe32(payload.data() + kLengthOffset);
    // Compared as the room left after the fixed fields, so no L overflows.
    if (payload.size() - kMinimumAnswer < length) throw Error::InvalidResponse();
    const auto data = payload.subspan(kDataOffset, length);
    // The sum sits right after the data at 20 + L. For L = 5 it occupies bytes 25 to 28, which the
    // size check above guarantees exist (size ≥ 29).
    if (WordSum(data) != joblang::LoadBe32(payload.data() + kDataOffset + length)) {
        throw Error::InvalidResponse();
    }
    block.data.assign(data.begin(), data.end());
    return block;
}

ParameterBlock GetParameterBlock(const Printer& printer, std::uint32_t blockId) {
    const detail::Bytes reply = detail::Run(printer, ResponseCode::ParameterBlock, [&](std::uint32_t id) {
        // The block id is a 4-byte big-endian word, padded to 8 bytes by RequestItem.
        detail::Bytes payload(4, 0);
        joblang::PutBe32(payload.data(), blockId);
        std::vector<Command> items;
        items.push_back(detail::RequestItem(RequestCode::GetParameterBlock, std::move(payload)));
        return CommandPacket::Request(id, std::move(items));
    });
    return DecodeParameterBlock(reply);
}

}  // namespace QzBidi
