// The Improve (contrast) reader on any file, at any contrast level (the
// level is unchecked, so levels outside 0..40 extrapolate): it must hand back
// a curve with 0, or none with -501, -502 or -503.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz_scratch.h"
#include "lut/foldins.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzscratch::UseScratchRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the level, -64..191; the rest is the file.
    const int level = size > 0 ? static_cast<int>(data[0]) - 64 : 0;
    const std::size_t skip = size > 0 ? 1 : 0;
    const std::string path = fuzzscratch::WriteDriverFile("fuzz.ymia", data + skip, size - skip);
    int error = 1;
    const std::unique_ptr<rasterprep::ToneCurve> curve =
        rasterprep::ReadYMImproveFile(path.c_str(), level, &error);
    if (curve != nullptr ? error != 0
                         : error != rasterprep::kErrImproveHeader && error != rasterprep::kErrImproveCurve &&
                               error != rasterprep::kErrImproveOpen) {
        std::abort();
    }
    return 0;
}
