// A job stream: one numbered output of the host's write callback, with the
// counters the page end needs. Every record leaves through here.
//
// Records are handed to the callback whole with pad4 set, or as an unpadded
// header followed by its padded data. Nothing is written to another stream
// between the two parts of a split record, so the host's "since the previous
// padded write" is always this record.
//
// Counting: a record written by YMStreamWrite (everything but the raw writes)
// adds its padded length to blockBytes and totalBytes and, in verify mode,
// is copied and followed by a checksum command. A raw write (zeros, end
// command, directory, dot counts, checksums) adds to totalBytes only and is
// copied in verify mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "imgproc/rasterprep.h"
#include "stages/job_writer.h"
#include "writer/frame.h"
#include "writer/graphics_start.h"
#include "writer/verify_copy.h"

namespace rasterprep {

inline constexpr std::int32_t kStreamModeNormal = 0;
inline constexpr std::int32_t kStreamModeVerify = 1;

// The most zero bytes one YMWriteZeros call hands over.
inline constexpr std::size_t kMaxZeroWrite = 2448;

struct YMJobStream final : JobStream {
    void* user = nullptr;
    YMWriteCallback callback = nullptr;
    std::int32_t checksumCount = 0;   // checksum commands written so far
    std::int32_t mode = 0;            // 0 normal, 1 verify; any other value fails every count
    std::int32_t mode2 = 0;           // reported in the driver settings3 command
    std::int32_t number = 0;          // the stream number passed to the callback
    std::uint64_t blockBytes = 0;     // padded bytes of the current block, checksums excluded
    std::uint64_t totalBytes = 0;     // padded bytes of everything counted on this stream
    std::int32_t lfCount = 0;         // LF commands since the graphics start
    std::int32_t firstLinePending = 0;  // 1 from the graphics start to the first raster command
    std::int32_t firstLine = 0;       // line of the block's first LF command
    JobStamp jobStamp{};              // stream 0: the start command's stamp
    GraphicsStartPayload blockHeader{};  // the block's graphics start payload
    std::shared_ptr<VerifyCopy> verifyCopy;  // the page's copy; null outside verify mode
};

// The stream behind the seam's handle; null for a missing stream.
inline YMJobStream* AsJobStream(JobStream* s) { return static_cast<YMJobStream*>(s); }

// Hands bytes to the host as stream `number`: the callback's result, or -1
// when there is no callback or the piece is too long for it.
std::int32_t HandToHost(const YMJobStream& s, std::int32_t number,
                        std::span<const std::uint8_t> bytes, bool pad4);
// Asks the host to append this stream to the spool stream.
std::int32_t RequestFlush(const YMJobStream& s);

// Counts a record that has just been handed over (in one piece, or as head
// and body): 0, -444 when its checksum command failed, -445 in a mode other
// than 0 and 1. The record is counted in every case.
std::int32_t YMStreamWrite(YMJobStream& s, std::span<const std::uint8_t> head,
                           std::span<const std::uint8_t> body = {});

// Hands a whole record to the host and counts it: `failCode` when the host
// refuses it, else YMStreamWrite's result.
std::int32_t WriteCountedRecord(YMJobStream& s, std::int32_t number,
                                std::span<const std::uint8_t> record, std::int32_t failCode);
// The same for a record in two parts: the header unpadded, then the data
// padded. Each part's refusal has its own code; a refused header sends no
// data.
std::int32_t WriteSplitRecord(YMJobStream& s, std::int32_t number, std::span<const std::uint8_t> head,
                              std::span<const std::uint8_t> body, std::int32_t headFailCode,
                              std::int32_t bodyFailCode);

// Hands a piece over as stream `number` and counts it as a raw write on
// `countedIn` (the stream it belongs to, which is not always the one it is
// addressed to). The callback's result; nothing is counted on failure.
std::int32_t WriteRaw(YMJobStream& countedIn, std::int32_t number,
                      std::span<const std::uint8_t> bytes);

// `count` zero bytes (at most kMaxZeroWrite) as a raw write on this stream:
// 0 or -416.
std::int32_t YMWriteZeros(YMJobStream& s, std::size_t count);

}  // namespace rasterprep
