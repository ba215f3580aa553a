// The listing lines of the items: offset in 10 columns, kind, name=value
// fields.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "block_tracker.h"
#include "jobdump/jobdump.h"
#include "splitter.h"

namespace jobdump {

struct ListingContext {
    // Word sum of the record before this one, when there was one.
    std::optional<std::uint32_t> previousSum;
    // After the item was observed: the block a graphics end closed.
    const BlockTracker& blocks;
};

// Appends the line (and, with --hex, the payload lines; for a stream
// directory, its entry lines) of `item` to `out`.
void FormatItem(const Item& item, const ListingContext& context, const DumpOptions& options,
                std::string& out);

// Appends `bytes` as the --hex lines under a listing line: indented, 32
// bytes a line.
void AppendPayloadHex(std::string& out, std::span<const std::uint8_t> bytes);

// True when --brief hides this item: LF, raster, compress and checksum
// records inside a block. `inBlock` is the state before the item.
bool HiddenWhenBrief(const Item& item, bool inBlock);

}  // namespace jobdump
