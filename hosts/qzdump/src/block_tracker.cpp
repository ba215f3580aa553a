/*
 * Tallies only sharp items. A graphics start opens a new tally with up to 16 bytes of its payload.
 * Every later non-checksum record, up to and including the graphics end, adds its padded size, and
 * LF, raster and compress records are counted.
 */
#include "block_tracker.h"

#include <algorithm>

#include "bytes.h"
#include "joblang/joblang.h"

namespace jobdump {
namespace jl = joblang;
namespace {

// A raster code that only the alternative flag writes.
bool IsAltRasterCode(std::uint16_t code) {
    // Code 0 never counts as alternative, even where the table holds zeros.
    return code != 0 && std::find(jl::kRasterCodesAlt.begin(), jl::kRasterCodesAlt.end(), code) !=
                            jl::kRasterCodesAlt.end();
}

}  // namespace

void BlockTracker::Observe(const Item& item) {
    if (item.kind != ItemKind::kSharp) return;
    if (item.code == jl::CodeOf(jl::Command::kGraphicsStart)) {
        BlockTally tally;
        tally.offset = item.offset;
        const auto payload = item.payload();
        std::copy_n(payload.begin(), std::min(payload.size(), tally.header.size()),
                    tally.header.begin());
        blocks_.push_back(tally);
        open_ = true;
    }
    if (!open_) return;
    BlockTally& block = blocks_.back();
    if (item.code != jl::CodeOf(jl::Command::kChecksum)) {
        block.bytes += jl::PaddedSize(item.record.size());
    }
    if (item.code == jl::CodeOf(jl::Command::kLineFeed)) {
        const auto payload = item.payload();
        if (payload.size() >= jl::kLfLine + 2) {
            const std::uint32_t line = LoadBe16(&payload[jl::kLfLine]);
            if (block.lfCount == 0) block.firstLfLine = line;
            // lineBeforeRaster keeps following the LFs until the first raster: LF 10, LF 11,
            // raster gives 11, with firstLfLine 10.
            if (block.firstLinePending) block.lineBeforeRaster = line;
        }
        ++block.lfCount;
    } else if (jl::IsRasterCode(item.code)) {
        // Only the first raster decides; a block with none keeps true.
        if (block.rasterCount == 0) block.planesMayBeDropped = IsAltRasterCode(item.code);
        ++block.rasterCount;
        block.firstLinePending = false;
    } else if (item.code == jl::CodeOf(jl::Command::kCompress)) {
        ++block.compressCount;
    } else if (item.code == jl::CodeOf(jl::Command::kGraphicsEnd)) {
        block.ended = true;
        open_ = false;
    }
}

}  // namespace jobdump
