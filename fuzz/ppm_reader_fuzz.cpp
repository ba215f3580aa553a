// The hosts' PPM reader (P6 and P3) on any bytes, as a file or standard
// input gives them: it refuses in words, or opens an image within its bounds
// whose bands it reads up to the first failure, every pixel opaque.
#include <cstdint>

#include "image_bands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = fuzzing::MemoryFile(data, size);
    if (file == nullptr) return 0;
    fuzzing::ReadEveryBand(hostcommon::OpenPpm(file), 255);
    return 0;
}
