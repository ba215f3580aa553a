/*
 * Sums a record as big-endian 32-bit words and frames that sum, with a running number, as a
 * checksum record. A caller summing a record in pieces passes each piece's offset, so partial
 * words line up across pieces.
 */
#include "writer/checksum.h"

#include "writer/byte_order.h"
#include "writer/frame.h"

namespace rasterprep {

std::uint32_t WordSum(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    // Lead-in up to a word boundary of the record.
    for (; i < n && (offset + i) % 4 != 0; ++i) {
        // Example: at offset 6, bytes a and b sit at record positions 6 and 7, so a shifts by 8
        // and b by 0.
        sum += static_cast<std::uint32_t>(bytes[i]) << (8 * (3 - (offset + i) % 4));
    }
    for (; i + 4 <= n; i += 4) {
        sum += (static_cast<std::uint32_t>(bytes[i]) << 24) |
               (static_cast<std::uint32_t>(bytes[i + 1]) << 16) |
               (static_cast<std::uint32_t>(bytes[i + 2]) << 8) |
               static_cast<std::uint32_t>(bytes[i + 3]);
    }
    // The lead-in ends either on a boundary or at the piece's end, so k counting from 0 gives the
    // right shifts.
    for (std::size_t k = 0; i < n; ++i, ++k) {
        sum += static_cast<std::uint32_t>(bytes[i]) << (8 * (3 - k));
    }
    return sum;
}

std::array<std::uint8_t, joblang::kChecksumRecordSize> BuildChecksumRecord(std::uint32_t number,
                                                                           std::uint32_t sum) {
    std::array<std::uint8_t, joblang::kChecksumPayload> payload{};
    PutBe32(payload.data() + joblang::kChecksumNumber, number);
    PutBe32(payload.data() + joblang::kChecksumSum, sum);
    return Framed(joblang::Command::kChecksum, payload);
}

}  // namespace rasterprep
