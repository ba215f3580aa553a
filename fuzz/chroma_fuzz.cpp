// The Chroma (saturation) reader on any "QZK8n.ymcp" in the driver
// directory, at levels 0..40: 0 with a curve, or -712, -713 or -714 with the
// curve left as it was.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "fuzz_scratch.h"
#include "lut/foldins.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzscratch::UseScratchRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the level; the rest is the file.
    const int level = size > 0 ? data[0] % 41 : 0;
    const std::size_t skip = size > 0 ? 1 : 0;
    fuzzscratch::WriteDriverFile("QZK8n.ymcp", data + skip, size - skip);
    rasterprep::ToneCurve curve;
    curve.fill(0xBEEF);
    const std::int32_t rc = rasterprep::ReadYMChromaFile(curve, level);
    if (rc == 0) {
        // Level 0 is the identity ramp 4 i, whatever the file holds.
        if (level == 0) {
            for (std::size_t i = 0; i < curve.size(); ++i)
                if (curve[i] != 4 * i) std::abort();
        }
    } else if ((rc != rasterprep::kErrChromaHeader && rc != rasterprep::kErrChromaCurve &&
                rc != rasterprep::kErrChromaOpen) ||
               std::any_of(curve.begin(), curve.end(), [](std::uint16_t v) { return v != 0xBEEF; })) {
        std::abort();
    }
    return 0;
}
