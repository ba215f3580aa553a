// Binary PPM, one row generated and written at a time.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "sample/writers.h"

namespace qzsample {

std::string WritePpm(const SampleDesign& design, std::FILE* out) {
    const std::int32_t w = design.width(), h = design.height();
    // The header declares maxval 255, so each sample is one byte and every row written below is
    // exactly width x 3 bytes, with no separators.
    if (std::fprintf(out, "P6\n%d %d\n255\n", w, h) < 0) return std::strerror(errno);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    for (std::int32_t y = 0; y < h; ++y) {
        design.Row(y, row.data());
        if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) {
            return "write failed at row " + std::to_string(y) + ": " + std::strerror(errno);
        }
    }
    // fwrite may only buffer, so a late write failure can first show up here.
    if (std::fflush(out) != 0) return std::strerror(errno);
    return {};
}

}  // namespace qzsample
