// The transfer file reader (.ymtr) on any bytes: the page open's header
// check, then the band reader in bands of varying heights, once at a width
// other than the file's (refused, nothing read) and then at the file's own.
// A failure stays: every later band returns the same code.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "imgproc/rasterprep_codes.h"
#include "lifecycle/transfer_open.h"
#include "transfer/transfer_reader.h"

namespace {

// Band heights cycled through; 64 is the host's usual band.
constexpr std::array<std::int32_t, 5> kHeights = {1, 7, 64, 3, 16};
// Mask bytes of a band at most: a wide file gets lower bands (at least one
// line), so that an input costs about the same whatever width its header
// gives.
constexpr std::int32_t kMaxBandBytes = 1 << 16;
// Bands read per input at most: the records are read in file order, so a
// few bands reach the end of any small file.
constexpr int kMaxBands = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzscratch::UseScratchRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzscratch::WriteDriverFile("fuzz.ymtr", data, size);
    std::int32_t error = 0;
    std::optional<rasterprep::TransferFile> file = rasterprep::OpenYMTransferReader(path, error);
    if (!file) {
        if (error != rasterprep::kErrTransferHeader) std::abort();
        return 0;
    }
    const std::int32_t width = file->width;
    rasterprep::YMTransferReader reader(std::move(*file));

    std::vector<std::uint8_t> mask;
    const std::int32_t other = width == 0 ? 1 : width - 1;
    mask.resize(static_cast<std::size_t>(other));
    if (reader.ReadMask(other, 0, 1, mask.data()) != rasterprep::kErrTransferWidth) std::abort();
    if (reader.currentLine() != -1) std::abort();
    if (reader.ReadMask(width, 0, 0, mask.data()) != 0 || reader.currentLine() != -1) std::abort();

    // Each band gets a buffer of exactly its size, so that a write past the
    // lines asked for is caught; the reader writes every line it is asked for.
    const std::int32_t tallest = std::max(1, kMaxBandBytes / std::max(1, width));
    std::int32_t top = 0;
    std::int32_t failure = 0;
    for (int band = 0; band < kMaxBands; ++band) {
        const std::int32_t height = std::min(kHeights[static_cast<std::size_t>(band) % kHeights.size()], tallest);
        std::vector<std::uint8_t> lines(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        const std::int32_t code = rasterprep::ReadYMTransferMask(&reader, width, top, height, lines.data());
        if (failure < 0) {
            if (code != failure) std::abort();
            break;
        }
        if (code < 0) {
            failure = code;
            continue;  // the next band must return the same code
        }
        if (code != 0) std::abort();
        if (reader.currentLine() == rasterprep::YMTransferReader::kEndOfFile) {
            // Past the end every line is unmasked.
            const auto last = lines.begin() + static_cast<std::ptrdiff_t>(width) * (height - 1);
            if (!std::all_of(last, last + width, [](std::uint8_t m) { return m == 255; })) {
                std::abort();
            }
            break;
        }
        // Jump over the lines the file has no record for, so that a record
        // for a late line costs no band of empty lines per line before it.
        top = std::max(top + height, reader.currentLine() - 1);
    }
    reader.Release();
    return 0;
}
