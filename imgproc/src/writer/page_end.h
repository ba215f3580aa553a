// The records of the page end, in the order the page end writes them: the
// preview command (output target 1 first, 2 last), the graphics end command
// of every block, the flushes of the block streams, the stream directory and
// the dot count records. A null stream is a missing one.
#pragma once

#include <cstdint>
#include <span>

#include "imgproc/rasterprep.h"
#include "stages/job_writer.h"
#include "writer/job_stream.h"

namespace rasterprep {

// The preview command on stream 0 with the PNG as payload, counted.
// `paddedSize` receives the record's size rounded up to 4 (header included),
// which the end command's trailer needs at output target 2. 0, -489 no
// stream, -490 refused, or the count's code.
std::int32_t YMWritePreviewCommand(YMJobStream* s0, std::span<const std::uint8_t> png,
                                   std::int32_t& paddedSize);

// The graphics end command with the block's first line, counted. 0, -413 no
// stream, -474 refused, or the count's code.
std::int32_t YMWriteGraphicsEnd(YMJobStream* s);

// Asks the host to append a block stream to the spool stream: 0, -483 no
// stream, or the host's own negative result.
std::int32_t YMFlushStream(YMJobStream* s);

// The directory header on stream 0, then one entry per block stream, each
// addressed to stream 0 but counted in its block stream (raw writes). 0,
// -430 no stream 0, -477 header refused, -482 a block stream missing, -483
// an entry refused.
std::int32_t YMWriteStreamDirectory(YMJobStream* s0, std::span<JobStream* const> blockStreams);

// The dot count record and, for extra ink kinds 1, 2 and 4, the special ink
// dot count record, for 3 and 4 the extra dot count record, as raw writes on
// stream 0. 0, -430 no stream 0, -477 a record refused.
std::int32_t YMWriteDotCounts(YMJobStream* s0, std::span<const BlockDots> blocks,
                              const YMJobParam& job, const YMPrintParam& print,
                              std::int32_t altFlag);

}  // namespace rasterprep
