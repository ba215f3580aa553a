// Drives the production job writer through one page in the order the page
// lifecycle uses: streams, a header per stream (the finishing-fluid block
// first), a few lines per block, the page end and the end of the job. Also
// single streams on a capture host, for the writers driven one by one.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/capture_host.h"
#include "imgproc/rasterprep.h"
#include "printmode/block_desc.h"
#include "stages/job_writer.h"
#include "writer/job_stream.h"

namespace rasterprep::testing {

struct PageSpec {
    YMJobParam job{};
    YMPrintParam print{};
    std::vector<YMBlockDesc> blocks;
    int linesPerBlock = 2;                       // 0: the block gets no line
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D};
    DotCounters dots{};                          // every block's counters
};

struct PageRun {
    std::int32_t header = 0;   // first failing header, else 0
    std::int32_t pageEnd = 0;  // first failing page-end step, else 0
    std::int32_t end = 0;      // the end command's result
    std::int32_t previewSize = 0;
};

PageRun RunPage(kit::CaptureHost& host, const PageSpec& def);

// Stream `number` in `mode`, writing to `host`.
YMJobStream StreamOn(kit::CaptureHost& host, std::int32_t number, std::int32_t mode = 0);

// A def with the writer's usual settings: colour only, PackBits, output
// target and blocks as given, each block {1, -1, -1, 0, 1, 0}.
PageSpec ColourPage(int outputTarget, int blockCount);

}  // namespace rasterprep::testing
