// The BH13 table file reader (.ymbh) on any bytes: a file that opens always
// reads, and the same bytes read twice give the same values.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bh13/bh13_params.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzscratch::UseScratchRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzscratch::WriteDriverFile("fuzz.ymbh", data, size);
    rasterprep::BH13Params first;
    rasterprep::BH13Params second;
    if (!rasterprep::ReadBH13TableFile(path, first) || !rasterprep::ReadBH13TableFile(path, second))
        std::abort();
    for (std::size_t s = 0; s < rasterprep::kBH13Slots; ++s) {
        if (std::memcmp(&first.slots[s], &second.slots[s], sizeof first.slots[s]) != 0) std::abort();
    }
    if (first.thresholdBase != second.thresholdBase || first.noiseSplit != second.noiseSplit ||
        first.shiftHigh != second.shiftHigh || first.shiftLow != second.shiftLow)
        std::abort();
    return 0;
}
