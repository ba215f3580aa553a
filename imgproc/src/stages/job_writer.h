// Seam: the job-language writer. It makes the job streams of a page and
// writes every record that is not a line of a graphics block: the job header
// with its graphics start, the preview command, the graphics end commands,
// the flushes, the stream directory, the dot counts and the end command.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "imgproc/rasterprep.h"
#include "printmode/block_desc.h"

namespace rasterprep {

// A job stream of the page. The writer derives its own record from this;
// everyone else holds it by pointer and hands it back to the writer (and the
// plane encoder of the stream's block writes its lines on it).
class JobStream {
public:
    virtual ~JobStream() = default;
};

// What a stream is made with: its number (passed to the callback), the
// host's user pointer and callback, and the job record's streamMode and
// streamMode2.
struct StreamSpec {
    std::int32_t number = 0;
    void* user = nullptr;
    YMWriteCallback write = nullptr;
    std::int32_t mode = 0;
    std::int32_t mode2 = 0;
};

// The ten counter groups of a plane encoder, three counts each (large,
// medium, small dots): counter k belongs to group k / 3.
using DotCounters = std::array<std::int32_t, 30>;

// One graphics block's share of the page's dot count records.
struct BlockDots {
    YMBlockDesc block{};
    const DotCounters* counts = nullptr;
};

// The end of the job at close.
struct EndOfJob {
    JobStream* stream0 = nullptr;              // null when stream 0 is missing
    std::span<JobStream* const> streams;       // every stream of the page, 0 first; entries may be null
    std::int32_t blockCount = 0;               // 0: nothing is written
    std::int32_t extraInk = 0;
    std::int32_t outputTarget = 0;
    std::int32_t previewSize = 0;              // padded size of the preview command, 0 when none
};

// Every call returns 0 or a negative code. A null stream argument means the
// stream is missing; each call answers it with its own code.
class JobWriter {
public:
    virtual ~JobWriter() = default;

    // Makes a stream with every counter 0. On failure returns null and sets
    // `error`.
    virtual std::unique_ptr<JobStream> MakeStream(const StreamSpec& def, std::int32_t& error) = 0;

    // The job header on stream 0, then, unless the stream is stream 0 of
    // output target 1, the block's graphics start and compress commands.
    virtual std::int32_t WriteJobHeader(JobStream* stream, const YMBlockDesc& block,
                                        const YMJobParam& job, const YMPrintParam& print,
                                        std::uint8_t blockCount, std::uint8_t layerCount) = 0;

    // The preview command on stream 0 with the PNG as payload (empty when the
    // image could not be made). `paddedSize` receives the record's padded
    // size for the end command.
    virtual std::int32_t WritePreviewCommand(JobStream* stream0, std::span<const std::uint8_t> png,
                                             std::int32_t& paddedSize) = 0;

    // The graphics end command on a block's stream.
    virtual std::int32_t WriteGraphicsEnd(JobStream* blockStream) = 0;

    // Asks the host to append a block stream to the spool stream.
    virtual std::int32_t FlushStream(JobStream* blockStream) = 0;

    // The stream directory on stream 0: one entry per block, in block order.
    virtual std::int32_t WriteStreamDirectory(JobStream* stream0,
                                              std::span<JobStream* const> blockStreams) = 0;

    // The dot count record and, by the extra ink kind, the special ink and
    // extra dot count records, on stream 0, from the blocks' counters.
    virtual std::int32_t WriteDotCounts(JobStream* stream0, std::span<const BlockDots> blocks,
                                        const YMJobParam& job, const YMPrintParam& print,
                                        std::int32_t altFlag) = 0;

    // The end command and the closing zero padding.
    virtual std::int32_t WriteEndCommand(const EndOfJob& end) = 0;

    // Releases a stream made by MakeStream; writes nothing.
    virtual std::int32_t ReleaseStream(std::unique_ptr<JobStream> stream) = 0;
};

}  // namespace rasterprep
