// Print files are outside input: the reader parses any bytes from memory
// within a 256 MiB budget, then renders every layer with every option on two
// backgrounds through the reader's own preview converters. The eight
// converters are also called on their own over the first input bytes taken
// as ink levels, where levels run past 64 and the white plane may be missing.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "preview_convert.h"
#include "preview_tables.h"
#include "reader/ympfile.h"

namespace {

constexpr std::array<std::uint32_t, 2> kBackgrounds = {0xFFFFFF, 0x336699};

// Pixels handed to each converter on its own, at most.
constexpr std::size_t kDirectPixels = 64;

void ConvertDirectly(const std::uint8_t* data, std::size_t size) {
    using namespace ympreader;
    using ConvertFn = void (*)(const PreviewTables&, PreviewClass, const PreviewArgs&);
    constexpr std::array<ConvertFn, 4> kConverters = {ConvertPreviewNoWhite, ConvertPreviewOverlay,
                                                      ConvertPreviewUnder, ConvertPreviewUnderAlt};
    const PreviewTables& tables = DefaultPreviewTables();
    std::array<std::uint8_t, kDirectPixels * 8> colour{};
    std::array<std::uint8_t, kDirectPixels> white{};
    std::array<std::uint8_t, kDirectPixels * 3> out{};
    const std::size_t colourBytes = std::min(size, colour.size());
    std::copy_n(data, colourBytes, colour.begin());
    // The white levels are the same bytes backwards.
    for (std::size_t i = 0; i < white.size() && i < size; ++i) white[i] = data[size - 1 - i];

    for (const int channels : {4, 8}) {
        const std::size_t n = std::min(kDirectPixels, colourBytes / static_cast<std::size_t>(channels));
        for (int option = 0; option < 16; ++option) {
            PreviewArgs args;
            args.out = out.data();
            args.colour = colour.data();
            args.channels = channels;
            args.extras = option & 3;
            args.white = (option & 4) != 0 ? white.data() : nullptr;
            args.n = n;
            args.whiteOnly = (option >> 3) & 1;
            for (const std::uint32_t background : kBackgrounds) {
                args.background = background;
                for (const ConvertFn convert : kConverters) {
                    convert(tables, PreviewClass::kZero, args);
                    convert(tables, PreviewClass::kOther, args);
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ympreader::CYmpFile file(std::span<const std::uint8_t>(data, size));
    file.SetMemoryBudget(std::uint64_t{256} << 20);
    std::string detail;
    std::uint32_t background = 0xFFFFFF;
    const int whiteChannel = size > 0 ? data[size - 1] & 3 : 0;
    file.Parse(detail, whiteChannel, background, true);
    const int layers = static_cast<int>(file.Layers().size());
    for (int layer = 0; layer <= layers; ++layer) {
        for (int option = 0; option < 8; ++option) {
            for (const std::uint32_t bg : kBackgrounds) {
                file.MakePreview(layer, option & 1, (option & 2) != 0, (option & 4) != 0, bg);
            }
        }
    }
    ConvertDirectly(data, size);
    return 0;
}
