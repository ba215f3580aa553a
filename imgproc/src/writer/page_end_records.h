// Records of the page end: the stream directory and the three dot count
// records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "joblang/joblang.h"
#include "writer/dot_totals.h"

namespace rasterprep {

// The directory's 8-byte header; its payload is one entry per block.
std::array<std::uint8_t, joblang::kSharpHeaderSize> BuildDirectoryHeader(int blockCount);

// One directory entry: the block's graphics start payload, its padded byte
// count, first line and LF count.
std::array<std::uint8_t, joblang::kDirectoryEntrySize> BuildDirectoryEntry(
    const std::array<std::uint8_t, joblang::kGraphicsStartPayload>& blockHeader,
    std::uint64_t blockBytes, std::int32_t firstLine, std::uint64_t lfCount);

// Whole records (header and payload) from the page totals and ink values.
//
// Dot count: with altFlag 0, entries 0-3 (channels 0-3) carry the white
// counts (groups 6 + 7) and entries 4-7 (channels 4-7) the colour groups 0,
// 3, 2, 1; with altFlag set, entries 0-3 carry the colour groups and 4-7 zero
// counts. White total from 4 x (ink6 + ink7) with a = 200, colour total from
// ink3 + ink0 + ink2 + ink1 with a = 60.
std::array<std::uint8_t, joblang::kDotCountRecordSize> BuildDotCountRecord(
    const DotTotals& totals, const std::array<float, kDotGroupCount>& ink, std::int32_t altFlag);

// Special ink dot count: channels 11 and 12 (13 and 14 for extra ink kind 2)
// with groups 4 and 5 (zero counts with altFlag set); total from ink5 + ink4
// with a = 60.
std::array<std::uint8_t, joblang::kSpecialInkDotCountRecordSize> BuildSpecialInkDotCountRecord(
    const DotTotals& totals, const std::array<float, kDotGroupCount>& ink, std::int32_t altFlag,
    std::int32_t extraInk);

// Extra dot count: channels 15 and 16 with the finishing-fluid groups 8 and 9
// (zero counts with altFlag set); total from ink9 + ink8 with a = 260.
std::array<std::uint8_t, joblang::kExtraDotCountRecordSize> BuildExtraDotCountRecord(
    const DotTotals& totals, const std::array<float, kDotGroupCount>& ink, std::int32_t altFlag);

}  // namespace rasterprep
