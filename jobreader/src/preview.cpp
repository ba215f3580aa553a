// Rendering a layer into the preview image through the preview converters,
// one slice of rows at a time.
#include <algorithm>

#include "reader_state.h"

namespace ympreader {
namespace {

constexpr std::uint32_t kWhiteBackground = 0xFFFFFF;
// Entries converted per slice.
constexpr std::size_t kSliceEntries = std::size_t{1} << 16;

// Rounds a 16-bit value to the nearest step of 256 and caps it at 64. For example, 383 becomes 1,
// and 16384 becomes 64.
std::uint8_t Level(std::uint16_t v) {
    return static_cast<std::uint8_t>(std::min(64u, (static_cast<unsigned>(v) + 128u) >> 8));
}

}  // namespace

// Returns 1 once every slice is converted. It returns 0 for a bad layer or plane set, mismatched
// sizes, a missing converter or a failed allocation.
int CYmpFile::MakePreview(int layer, int whiteOnly, bool extraColour, bool extraFlag,
                          std::uint32_t background) {
    State& st = *state_;
    if (layer < 0 || static_cast<std::size_t>(layer) >= st.layers.size()) return 0;
    const int setIndex = st.layers[static_cast<std::size_t>(layer)].planeSet;
    if (setIndex < 0 || static_cast<std::size_t>(setIndex) >= st.planeStores.size()) return 0;
    const PlaneStore& set = st.planeStores[static_cast<std::size_t>(setIndex)];
    // Nothing to render into, or nothing to render.
    if (st.preview.empty() || set.colour.empty()) return 0;

    const JobSettings& s = st.settings;
    const bool withWhite = s.colourMode == 2 || s.colourMode == 3;
    const std::size_t width = static_cast<std::size_t>(set.width);
    const std::size_t rows = static_cast<std::size_t>(st.planeRows);
    const std::size_t channels = static_cast<std::size_t>(s.channels);
    // The preview must hold 3 bytes per entry, and the colour plane must have exactly channels
    // values per entry.
    if (width == 0 || rows * width * 3 > st.preview.size() || set.colour.size() != rows * width * channels) {
        return 0;
    }

    // The layer's own white, else the Total's.
    const std::uint16_t* white = nullptr;
    if (withWhite) {
        if (!set.white.empty()) {
            white = set.white.data();
        } else {
            const int totalIndex = st.layers.back().planeSet;
            if (totalIndex >= 0 && static_cast<std::size_t>(totalIndex) < st.planeStores.size()) {
                const PlaneStore& total = st.planeStores[static_cast<std::size_t>(totalIndex)];
                // The fallback white is used only when it matches this plane's rows × width.
                if (total.white.size() == rows * width) white = total.white.data();
            }
        }
    }
    // Bit 1 asks for the 4/5 channel pair to be folded, and bit 0 for the 6/7 pair.
    const int extras = (extraColour ? 2 : 0) + (extraFlag ? 1 : 0);
    if (!withWhite) {
        // Without white ink, the background is forced to white and white-only rendering is
        // disabled.
        background = kWhiteBackground;
        whiteOnly = 0;
    }
    const PreviewConverterSet& convs =
        s.resolutionClass == 0 ? st.converters.classZero : st.converters.classOther;
    const PreviewConverter* convert = &convs.overlay;
    // The under converters are chosen only when driver byte 11 is 0 and a white plane exists;
    // otherwise the overlay converter is used.
    if (withWhite && s.driver.byte11 == 0 && white != nullptr) {
        convert = s.driver.byte12Bit0 ? &convs.underAlt : &convs.under;
    }
    if (!*convert) return 0;

    // At least one row per slice, so a plane wider than 65536 entries still advances. For example,
    // width 1000 gives 65 rows.
    const std::size_t sliceRows = std::max<std::size_t>(1, kSliceEntries / width);
    const std::size_t sliceEntries = std::min(rows, sliceRows) * width;
    BudgetBuffer<std::uint8_t> colourBytes;
    BudgetBuffer<std::uint8_t> whiteBytes;
    // The two byte buffers are sized for one full slice and reused for every slice.
    if (!colourBytes.Allocate(st.budget, sliceEntries * channels)) return 0;
    if (white != nullptr && !whiteBytes.Allocate(st.budget, sliceEntries)) return 0;

    std::uint8_t* out = st.preview.data();
    for (std::size_t row = 0; row < rows; row += sliceRows) {
        // The last slice may hold fewer rows.
        const std::size_t n = std::min(sliceRows, rows - row) * width;
        const std::size_t at = row * width;
        const std::uint16_t* colour = set.colour.data() + at * channels;
        for (std::size_t i = 0; i < n * channels; ++i) colourBytes.data()[i] = Level(colour[i]);
        if (white != nullptr) {
            for (std::size_t i = 0; i < n; ++i) whiteBytes.data()[i] = Level(white[at + i]);
        }
        (*convert)(out + 3 * at, colourBytes.data(), s.channels, extras,
                   white != nullptr ? whiteBytes.data() : nullptr, n, whiteOnly, background);
    }
    return 1;
}

}  // namespace ympreader
