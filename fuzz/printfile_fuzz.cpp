// Print files are outside input: the reader parses any bytes from memory and
// renders one layer of the job through its own preview converters; one of
// the eight converters is also called on its own over the first input bytes
// taken as ink levels, where levels run past 64 and the white plane may be
// missing.
//
// What a run would otherwise loop over is chosen per input by the value of
// its last four bytes (the reader never reads past the end command, so the
// fuzzer can change the choice there without changing the job):
//   bits 0-1    the parse's white channel (0 C, 1 M, 2 Y, 3 K)
//   bit  2      whether the file's background colour is taken
//   bits 3-5    the preview's white data, extra colour and extra flag
//   bit  6      the preview's background
//   bits 8-15   the layer, any index from 0 to one past the Total
//   bits 16-31  the direct call (ConvertDirectly)
//
// The reader's memory budget caps the area an input builds and renders.
// Planes cover whole inches, at least 150 rows of 152 entries, and building
// and rendering them is what makes an input slow, so one input in
// kWideEvery, picked by a hash of all its bytes, gets a budget for about a
// square inch of planes; every other input gets kNarrowBudget, under which a
// platen an inch high or more stops at its first graphics start with the
// reader's allocation failure (-70), and a platen less than an inch high (no
// plane rows) still has every raster record decoded into its line.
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

// A square inch of eight-channel planes in three plane sets, with the
// preview image and a slice of preview levels: the sample jobs fit.
constexpr std::uint64_t kWideBudget = std::uint64_t{3} << 20;
// The line of the widest platen (109 inches, 32700 bytes) and the lists.
constexpr std::uint64_t kNarrowBudget = std::uint64_t{64} << 10;
constexpr std::uint32_t kWideEvery = 64;

constexpr std::array<std::uint32_t, 2> kBackgrounds = {0xFFFFFF, 0x336699};

// Pixels handed to a converter on its own, at most.
constexpr std::size_t kDirectPixels = 64;

// FNV-1a over the input: a mutation anywhere changes it, so the share of
// inputs with the wide budget stays one in kWideEvery however the corpus
// grows.
std::uint32_t Hash(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

std::uint32_t Choice(const std::uint8_t* data, std::size_t size) {
    std::uint32_t v = 0;
    for (std::size_t i = size > 4 ? size - 4 : 0; i < size; ++i) v = (v << 8) | data[i];
    return v;
}

// One converter over the first input bytes as colour levels and the same
// bytes backwards as white levels. `choice` bits: 0 eight channels, 1 white
// levels given, 2 white only, 3-4 extras, 5 background, 6-7 converter,
// 8 resolution class.
void ConvertDirectly(const std::uint8_t* data, std::size_t size, std::uint32_t choice) {
    using namespace ympreader;
    using ConvertFn = void (*)(const PreviewTables&, PreviewClass, const PreviewArgs&);
    constexpr std::array<ConvertFn, 4> kConverters = {ConvertPreviewNoWhite, ConvertPreviewOverlay,
                                                      ConvertPreviewUnder, ConvertPreviewUnderAlt};
    std::array<std::uint8_t, kDirectPixels * 8> colour{};
    std::array<std::uint8_t, kDirectPixels> white{};
    std::array<std::uint8_t, kDirectPixels * 3> out{};
    const std::size_t colourBytes = std::min(size, colour.size());
    std::copy_n(data, colourBytes, colour.begin());
    for (std::size_t i = 0; i < white.size() && i < size; ++i) white[i] = data[size - 1 - i];

    PreviewArgs args;
    args.channels = (choice & 1) != 0 ? 8 : 4;
    args.out = out.data();
    args.colour = colour.data();
    args.white = (choice & 2) != 0 ? white.data() : nullptr;
    args.n = std::min(kDirectPixels, colourBytes / static_cast<std::size_t>(args.channels));
    args.whiteOnly = (choice >> 2) & 1;
    args.extras = static_cast<int>((choice >> 3) & 3);
    args.background = kBackgrounds[(choice >> 5) & 1];
    const PreviewClass cls = (choice >> 8) & 1 ? PreviewClass::kOther : PreviewClass::kZero;
    kConverters[(choice >> 6) & 3](DefaultPreviewTables(), cls, args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t choice = Choice(data, size);
    ympreader::CYmpFile file(std::span<const std::uint8_t>(data, size));
    file.SetMemoryBudget(Hash(data, size) % kWideEvery == 0 ? kWideBudget : kNarrowBudget);
    std::string detail;
    std::uint32_t background = 0xFFFFFF;
    file.Parse(detail, static_cast<int>(choice & 3), background, (choice & 4) != 0);
    const std::size_t layers = file.Layers().size();
    const int layer = static_cast<int>(((choice >> 8) & 0xFF) % (layers + 1));
    file.MakePreview(layer, (choice >> 3) & 1, (choice & 0x10) != 0, (choice & 0x20) != 0,
                     kBackgrounds[(choice >> 6) & 1]);
    ConvertDirectly(data, size, choice >> 16);
    return 0;
}
