// Follows the graphics blocks of a job as its records go by: per block its
// graphics start payload, its byte count, first line and record counts,
// the figures that the stream directory must repeat.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "splitter.h"

namespace jobdump {

struct BlockTally {
    std::uint64_t offset = 0;                // of the graphics start command
    std::array<std::uint8_t, 16> header{};   // its payload
    // Every record from the graphics start to the graphics end, each padded
    // to a multiple of 4; checksum commands are not counted.
    std::uint64_t bytes = 0;
    std::uint32_t lfCount = 0;
    std::uint32_t rasterCount = 0;
    std::uint32_t compressCount = 0;
    // The line of the last LF command before the first raster command, else 0.
    std::uint32_t lineBeforeRaster = 0;
    bool firstLinePending = true;
    // The line of the block's first LF command, else 0.
    std::uint32_t firstLfLine = 0;
    // Its first raster command has a code of the alternative flag, or it has
    // none: planes of other types may have been dropped unseen.
    bool planesMayBeDropped = true;
    bool ended = false;  // its graphics end command was seen

    // The first line its graphics end and directory entry must name. The
    // writer takes the line of the LF before the first raster call; every LF
    // it writes is followed by a raster call, but under the alternative flag
    // the calls for white and special planes write nothing, so the first
    // call may have followed the first LF without a record to show for it.
    std::uint32_t firstLine() const { return planesMayBeDropped ? firstLfLine : lineBeforeRaster; }
};

class BlockTracker {
public:
    void Observe(const Item& item);

    bool inBlock() const { return open_; }
    // The open block, or the block whose graphics end was just observed.
    const BlockTally& last() const { return blocks_.back(); }
    // Every block seen so far, in order.
    const std::vector<BlockTally>& blocks() const { return blocks_; }

private:
    std::vector<BlockTally> blocks_;
    bool open_ = false;
};

}  // namespace jobdump
