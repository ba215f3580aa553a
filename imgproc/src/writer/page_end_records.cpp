/*
 * Builds the page-end records byte for byte: the stream directory header and entries, and three
 * dot count records. Counts are written big-endian, saturated to 32 bits, each entry tagged with a
 * channel number. altFlag chooses which dot groups fill the entries; when it is non-zero they
 * carry zeros or colour counts only. Each record ends with an ink total from InkTotal, with its
 * own constant per record.
 */
#include "writer/page_end_records.h"

#include <algorithm>

#include "writer/byte_order.h"
#include "writer/frame.h"

namespace rasterprep {

namespace {

using namespace joblang;

void PutDotEntry(std::uint8_t* entry, std::uint8_t channel, const DotGroup& counts) {
    entry[kDotChannel] = channel;
    PutBe32(entry + kDotLarge, Saturate32(counts[kLargeDots]));
    PutBe32(entry + kDotMedium, Saturate32(counts[kMediumDots]));
    PutBe32(entry + kDotSmall, Saturate32(counts[kSmallDots]));
}

DotGroup Sum(const DotGroup& a, const DotGroup& b) {
    DotGroup s{};
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Saturating addition: a sum above UINT64_MAX becomes UINT64_MAX instead of wrapping.
        s[i] = a[i] > UINT64_MAX - b[i] ? UINT64_MAX : a[i] + b[i];
    }
    return s;
}

// Colour groups in channel order of the dot count record: black, magenta,
// cyan, yellow.
constexpr std::array<int, 4> kColourGroupOrder = {0, 3, 2, 1};

}  // namespace

std::array<std::uint8_t, kSharpHeaderSize> BuildDirectoryHeader(int blockCount) {
    return SharpHeader(Command::kStreamDirectory,
                       static_cast<std::uint32_t>(std::max(blockCount, 0)) *
                           static_cast<std::uint32_t>(kDirectoryEntrySize));
}

std::array<std::uint8_t, kDirectoryEntrySize> BuildDirectoryEntry(
    const std::array<std::uint8_t, kGraphicsStartPayload>& blockHeader, std::uint64_t blockBytes,
    std::int32_t firstLine, std::uint64_t lfCount) {
    std::array<std::uint8_t, kDirectoryEntrySize> entry{};
    // The block's graphics start payload is copied unchanged to the kDirHeader offset.
    std::copy(blockHeader.begin(), blockHeader.end(), entry.begin() + kDirHeader);
    PutBe32(&entry[kDirBytes], Saturate32(blockBytes));
    PutBe16(&entry[kDirFirstLine], static_cast<std::uint32_t>(firstLine));
    PutBe32(&entry[kDirLfCount], Saturate32(lfCount));
    return entry;
}

std::array<std::uint8_t, kDotCountRecordSize> BuildDotCountRecord(
    const DotTotals& totals, const std::array<float, kDotGroupCount>& ink, std::int32_t altFlag) {
    std::array<std::uint8_t, kDotCountPayload> p{};
    const DotGroup none{};
    // White counts are groups 6 and 7 added together, for example 100 large dots in each giving
    // 200.
    const DotGroup white = Sum(totals[6], totals[7]);
    for (std::size_t e = 0; e < kDotCountEntries; ++e) {
        const auto channel = static_cast<std::uint8_t>(e);
        const DotGroup* counts = &none;
        // With altFlag 0, entries 0-3 all carry the white counts, and from entry 4 on the colour
        // groups follow in order: entry 5 reads kColourGroupOrder[1] = 3. Otherwise entries 0-3
        // carry the colour groups and the rest stay zero.
        if (altFlag == 0) {
            counts = e < 4 ? &white : &totals[kColourGroupOrder[e - 4]];
        } else if (e < 4) {
            counts = &totals[kColourGroupOrder[e]];
        }
        PutDotEntry(&p[e * kDotEntrySize], channel, *counts);
    }
    // The white plane feeds four white channels: its ink counts four times.
    PutBe32(&p[kDotCountWhiteTotal], InkTotal((ink[6] + ink[7]) * 4.0f, 200.0f));
    // The colour total adds the ink of groups 0 to 3 with the constant 60.
    PutBe32(&p[kDotCountColourTotal], InkTotal(ink[3] + ink[0] + ink[2] + ink[1], 60.0f));
    return Framed(Command::kDotCount, p);
}

std::array<std::uint8_t, kSpecialInkDotCountRecordSize> BuildSpecialInkDotCountRecord(
    const DotTotals& totals, const std::array<float, kDotGroupCount>& ink, std::int32_t altFlag,
    std::int32_t extraInk) {
    std::array<std::uint8_t, kSpecialInkDotCountPayload> p{};
    // Channels are 13 and 14 for extra ink kind 2, and 11 and 12 for the others.
    const std::uint8_t first = extraInk == 2 ? 13 : 11;
    const DotGroup none{};
    // A non-zero altFlag zeroes both entries' counts, but the ink total is still written from the
    // ink values.
    PutDotEntry(&p[0], first, altFlag == 0 ? totals[4] : none);
    PutDotEntry(&p[kDotEntrySize], static_cast<std::uint8_t>(first + 1),
                altFlag == 0 ? totals[5] : none);
    PutBe32(&p[kSpecialInkTotal], InkTotal(ink[5] + ink[4], 60.0f));
    return Framed(Command::kSpecialInkDotCount, p);
}

std::array<std::uint8_t, kExtraDotCountRecordSize> BuildExtraDotCountRecord(
    const DotTotals& totals, const std::array<float, kDotGroupCount>& ink, std::int32_t altFlag) {
    std::array<std::uint8_t, kExtraDotCountPayload> p{};
    const DotGroup none{};
    // The extra channels 15 and 16 take groups 8 and 9, and their total uses the constant 260.
    PutDotEntry(&p[0], 15, altFlag == 0 ? totals[8] : none);
    PutDotEntry(&p[kDotEntrySize], 16, altFlag == 0 ? totals[9] : none);
    PutBe32(&p[kExtraTotal], InkTotal(ink[9] + ink[8], 260.0f));
    return Framed(Command::kExtraDotCount, p);
}

}  // namespace rasterprep
