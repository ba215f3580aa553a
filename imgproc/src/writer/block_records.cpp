/*
 * Builds the fixed-size byte records of a graphics block. Each builder fills a zeroed payload or
 * header, writes its fields big-endian with PutBe16, and either lets Framed prepend the sharp
 * header or writes it with PutSharpHeader. The three compress records are built once at static
 * initialisation and are then only looked up.
 */
#include "writer/block_records.h"

#include "writer/byte_order.h"
#include "writer/frame.h"

namespace rasterprep {

namespace {

std::array<std::uint8_t, joblang::kCompressRecordSize> MakeCompressRecord(std::uint8_t mode) {
    std::array<std::uint8_t, joblang::kCompressPayload> payload{};
    payload[0] = mode;
    return Framed(joblang::Command::kCompress, payload);
}

// The three records are built during static initialisation, so CompressRecord only returns a
// pointer into this table.
const std::array<std::array<std::uint8_t, joblang::kCompressRecordSize>, 3> kCompressRecords = {
    MakeCompressRecord(0), MakeCompressRecord(1), MakeCompressRecord(2)};

}  // namespace

const std::array<std::uint8_t, joblang::kCompressRecordSize>* CompressRecord(std::int32_t mode) {
    // A mode outside 0 to 2 returns null, and the caller turns that into an error.
    if (mode < 0 || mode >= static_cast<std::int32_t>(kCompressRecords.size())) return nullptr;
    return &kCompressRecords[static_cast<std::size_t>(mode)];
}

std::array<std::uint8_t, joblang::kLineFeedRecordSize> BuildLineFeedRecord(std::int32_t line) {
    std::array<std::uint8_t, joblang::kLineFeedPayload> payload{};
    PutBe16(&payload[joblang::kLfLine], static_cast<std::uint32_t>(line));
    return Framed(joblang::Command::kLineFeed, payload);
}

std::array<std::uint8_t, joblang::kRasterHeaderSize> BuildRasterHeader(
    std::uint8_t code, std::size_t dataBytes, std::uint32_t leadingDots,
    std::uint32_t trailingDots) {
    std::array<std::uint8_t, joblang::kRasterHeaderSize> header{};
    // The length field counts the data plus the 4-byte prefix of dot counts.
    PutSharpHeader(header.data(), static_cast<joblang::Command>(code),
                   static_cast<std::uint32_t>(dataBytes + joblang::kRasterPrefixSize));
    // The leading dot count sits right after the sharp header and the trailing count 2 bytes
    // further on.
    PutBe16(&header[joblang::kSharpHeaderSize], leadingDots);
    PutBe16(&header[joblang::kSharpHeaderSize + 2], trailingDots);
    return header;
}

std::array<std::uint8_t, joblang::kGraphicsEndRecordSize> BuildGraphicsEndRecord(
    std::int32_t firstLine) {
    std::array<std::uint8_t, joblang::kGraphicsEndPayload> payload{};
    PutBe16(&payload[joblang::kGeFirstLine], static_cast<std::uint32_t>(firstLine));
    return Framed(joblang::Command::kGraphicsEnd, payload);
}

}  // namespace rasterprep
