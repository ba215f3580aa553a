// The job header and the graphics start command of a stream.
#pragma once

#include <cstdint>

#include "imgproc/rasterprep.h"
#include "printmode/block_desc.h"
#include "writer/job_stream.h"

namespace rasterprep {

// Called once per stream of the page, with the descriptor of the block the
// stream carries (null when it carries none: stream 0 of output target 1).
//
// Verify mode: the first call of the page deletes the verify copy, so it
// keeps the whole page. Stream 0 gets the job header: 2432 zero bytes, the
// start command (its stamp read from the clock now and kept in the stream)
// and the header commands, each attempted even when an earlier one failed.
// Every stream that carries a block (all but stream 0 of output target 1)
// then gets the block's graphics start command and the compress command of
// the job's compression.
//
// Result: the compress command's error; else the error of the last failing
// step in writing order; else 0. -442 without a stream.
std::int32_t YMWriteJobHeader(YMJobStream* s, const YMBlockDesc* block, const YMJobParam& job,
                              const YMPrintParam& print, std::uint8_t blockCount,
                              std::uint8_t layerCount);

// Builds the block's graphics start payload, keeps it in the stream, resets
// the stream's block counters and writes the record. The block index (for
// the two-layer white pause) is the stream number, less 1 at output target
// 1. "SetupMode" is read only for a high-quality block of pass variant 0.
// 0, -434 without a stream (or block), -473 refused, or the count's code.
std::int32_t YMWriteGraphicsStart(YMJobStream* s, const YMBlockDesc* block, const YMJobParam& job,
                                  const YMPrintParam& print);

}  // namespace rasterprep
