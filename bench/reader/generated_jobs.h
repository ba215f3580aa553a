// Large print jobs made in memory for the reader benchmarks, through the job
// builder of the test kit.
#pragma once

#include <cstdint>
#include <vector>

namespace ympreader::bench {

struct GeneratedJob {
    int widthUnits = 0;   // platen, 1/600 inch
    int heightUnits = 0;
    std::uint8_t ink = 0x14;
    int blocks = 1;
    // Every 1200-dpi line of every block carries every channel (full coverage,
    // 0xFF bytes); otherwise one line in eight carries a pattern of runs that
    // changes along the line and down the page.
    bool fullCoverage = true;
    // Lines written per block; 0 for the whole platen height.
    int lines = 0;
};

// The job: a start, the platen, then the blocks (colour and white, 1200 x
// 1200 dpi, 2-bit dots, PackBits records from dot column 0), then the end.
std::vector<std::uint8_t> MakeJob(const GeneratedJob& job);

}  // namespace ympreader::bench
