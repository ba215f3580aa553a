// The hosts' PNG reader on any bytes, as a file or standard input gives
// them: it refuses in words, or opens an image within its bounds whose bands
// it reads up to the first failure. Memory follows the bytes, not the size
// a header claims (the run's -rss_limit_mb holds it to that).
#include <cstdint>

#include "image_bands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = fuzzing::MemoryFile(data, size);
    if (file == nullptr) return 0;
    fuzzing::ReadEveryBand(hostcommon::OpenPng(file), -1);
    return 0;
}
