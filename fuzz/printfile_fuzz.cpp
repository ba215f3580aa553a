// Print files are outside input: the reader parses any bytes from memory
// within a 256 MiB budget, then renders every layer with every option
// through converters that read every input byte and write every output byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "reader/ympfile.h"

namespace {

volatile std::uint32_t g_sink;

void TouchEveryByte(std::uint8_t* out, const std::uint8_t* colour, int channels, int extras,
                    const std::uint8_t* white, std::size_t n, int whiteOnly, std::uint32_t background) {
    std::uint32_t sum = static_cast<std::uint32_t>(extras + whiteOnly) + background;
    for (std::size_t i = 0; i < n * static_cast<std::size_t>(channels); ++i) sum += colour[i];
    if (white != nullptr) {
        for (std::size_t i = 0; i < n; ++i) sum += white[i];
    }
    for (std::size_t i = 0; i < 3 * n; ++i) out[i] = static_cast<std::uint8_t>(sum + i);
    g_sink = sum;
}

ympreader::PreviewConverters Touching() {
    const ympreader::PreviewConverterSet set{TouchEveryByte, TouchEveryByte, TouchEveryByte, TouchEveryByte};
    return {set, set};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ympreader::CYmpFile file(std::span<const std::uint8_t>(data, size));
    file.SetMemoryBudget(std::uint64_t{256} << 20);
    file.SetPreviewConverters(Touching());
    std::string detail;
    std::uint32_t background = 0xFFFFFF;
    const int whiteChannel = size > 0 ? data[size - 1] & 3 : 0;
    file.Parse(detail, whiteChannel, background, true);
    const int layers = static_cast<int>(file.Layers().size());
    for (int layer = 0; layer <= layers; ++layer) {
        for (int option = 0; option < 8; ++option) {
            file.MakePreview(layer, option & 1, (option & 2) != 0, (option & 4) != 0, background);
        }
    }
    return 0;
}
