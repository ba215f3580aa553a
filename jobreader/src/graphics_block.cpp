// A graphics block: its start (layers, settings, geometry and planes), its
// raster records and its end (spreading and white scaling).
#include <array>

#include "dot_weights.h"
#include "plane_ops.h"
#include "raster_decoder.h"
#include "reader_state.h"

namespace ympreader {

using joblang::LoadBe16;

namespace {

// Read as the packed dot-mode byte split in GraphicsStart, 5 gives colour dot mode 1 and white dot
// mode 1.
constexpr std::uint8_t kSkipDotModes = 5;

// Maps a byte to a level from 1 to 4 by upper bounds tried in order: for example 30 gives 2, 70
// gives 3 and 200 gives 4.
int WhitenessLevel(std::uint8_t v) {
    if (v <= 25) return 1;
    if (v <= 45) return 2;
    if (v <= 70) return 3;
    return 4;
}

// Rounds up to a multiple of 4: 9 gives 12 and 8 stays 8.
std::uint64_t RoundUp4(std::uint64_t v) { return (v + 3) / 4 * 4; }

}  // namespace

// The tests run in order, so an x resolution of 600 wins over any y resolution, and 4 is kept when
// nothing matches: for example x 720 with y 900 gives 2.
void CYmpFile::State::SetResolutionClass() {
    const JobSettings& s = settings;
    int c = 4;
    if (s.xResolution == 600) {
        c = 0;
    } else if (s.yResolution == 600) {
        c = 3;
    } else if (s.yResolution == 900) {
        c = 2;
    } else if (s.driver2.byte6 != 0) {
        c = 1;
    }
    settings.resolutionClass = c;
}

int CYmpFile::State::GraphicsStart(std::span<const std::uint8_t> p) {
    // A block left open is closed first.
    if (blockOpen) GraphicsEnd();
    JobSettings& s = settings;
    const std::uint8_t colour = p[joblang::kGsColour];
    const std::uint8_t whiteMode = p[joblang::kGsWhiteMode];
    const std::uint8_t dotModes = p[joblang::kGsDotModes];

    // A block that repeats the previous 1-bit block's planes adds nothing.
    if (dotModes == kSkipDotModes && whiteMode == 0 && planeSetCount > 0 && s.colourDotMode == 0 &&
        s.whiteDotMode == 0) {
        // The block is marked open so that raster records are still decoded but dropped, and
        // GraphicsEnd returns early, leaving planeSetCount where it is.
        blockOpen = true;
        blockSkipped = true;
        return 0;
    }

    s.whiteMode = whiteMode;
    if (whiteMode != 0) s.passCharacter = p[joblang::kGsPassCode];
    // Bit 0 is colour, bit 1 is white and the layer tag sits from bit 4 up: colour and white with
    // tag 2 give 1 + 2 + 32 = 35.
    const int kind = (colour != 0 ? 1 : 0) + (whiteMode != 0 ? 2 : 0) + p[joblang::kGsLayerTag] * 16;
    // Each repeat adds a layer pointing at the same plane set; a repeat count of 0 adds none.
    for (int i = 0; i < p[joblang::kGsLayerRepeats]; ++i) {
        if (!Append(layers, Layer{planeSetCount, kind})) return Fail(kListMemory);
    }
    s.xResolution = LoadBe16(p.data() + joblang::kGsXDpi);
    s.yResolution = LoadBe16(p.data() + joblang::kGsYDpi);
    // Blocks with neither colour nor white keep the previous resolution class.
    if (colour != 0 || whiteMode != 0) SetResolutionClass();

    const std::uint8_t direction = p[joblang::kGsDirection];
    if (direction > 1) return Fail(kIllegalDirection);
    this->direction = direction;

    compression = 1;
    rasterLine = 0;
    // Bits 0 and 1 hold the colour dot mode and bits 2 and 3 the white one: 6 gives colour 2 and
    // white 1.
    s.colourDotMode = dotModes & 3;
    s.whiteDotMode = (dotModes >> 2) & 3;

    // The geometry, line buffer and preview are sized once, by the first block that is not
    // skipped, and later blocks reuse them. Preview bytes are 3 × planeRows × the rounded line
    // size: 100 rows of 10 bytes need 3 × 100 × 12 = 3600.
    if (!geometryFixed) {
        geometryFixed = true;
        SetGeometry();
        if (!line.Allocate(budget, static_cast<std::uint64_t>(lineBufferSize))) {
            return FailAlloc(kErrLineBuffer);
        }
        const std::uint64_t previewBytes =
            3 * static_cast<std::uint64_t>(planeRows) * RoundUp4(static_cast<std::uint64_t>(lineBufferSize));
        if (!preview.Allocate(budget, previewBytes)) return FailAlloc(kErrPreviewImage);
    }
    // A store is appended only when no store exists for the current set yet, so a store left
    // behind by a failed attempt is reused.
    if (planeStores.size() == static_cast<std::size_t>(planeSetCount)) {
        if (!Append(planeStores, PlaneStore{})) return Fail(kListMemory);
    }
    PlaneStore& store = planeStores[static_cast<std::size_t>(planeSetCount)];
    // With both dot modes at 0, a line of 100 gives (100 + 7) / 8 × 4 = 52 entries per row;
    // otherwise it gives RoundUp4(100) = 100.
    const int width = (s.colourDotMode == 0 && s.whiteDotMode == 0)
                          ? (lineBufferSize + 7) / 8 * 4
                          : static_cast<int>(RoundUp4(static_cast<std::uint64_t>(lineBufferSize)));
    const std::uint64_t entries = static_cast<std::uint64_t>(planeRows) * static_cast<std::uint64_t>(width);
    // The colour entries of all channels are interleaved per position, and the plane is allocated
    // only once per store, so its width stays that of the first block that used the store.
    if (store.colour.empty() && entries > 0) {
        store.width = width;
        if (!store.colour.Allocate(budget, entries * static_cast<std::uint64_t>(s.channels))) {
            RefreshPlaneViews();
            return FailAlloc(kErrColourPlane);
        }
    }
    // The white plane has one entry per position and uses the store's width rather than this
    // block's.
    if (whiteMode != 0 && store.white.empty() && entries > 0) {
        if (!store.white.Allocate(budget, static_cast<std::uint64_t>(planeRows) * static_cast<std::uint64_t>(store.width))) {
            RefreshPlaneViews();
            return FailAlloc(kErrWhitePlane);
        }
    }
    // When entries is 0 nothing is allocated, but the width is still recorded.
    if (store.width == 0) store.width = width;
    RefreshPlaneViews();
    blockOpen = true;

    if (s.inkConfiguration < 16 || colour != 0) {
        const std::uint8_t v = p[joblang::kGsLayerOption];
        s.multiplePass = (s.colourMode == 3 && v == 2 && s.driver2.byte6 == 0) ? 0 : v;
    }
    const std::uint8_t pause = p[joblang::kGsPauseFlag];
    const std::uint8_t interval = p[joblang::kGsSpan];
    // The layer compared is the second-to-last entry; when the layer repeat count is above 1, that
    // entry is a repeat of this same block. A white block that follows a layer other than a
    // colour-only one (low nibble not 1) sets the two-layer white pause.
    if (pause != 0 && layers.size() > 1) {
        const int previousKind = layers[layers.size() - 2].kind;
        if (whiteMode != 0 && (previousKind & 0x0F) != 1) {
            s.twoLayerWhitePause = pause;
            s.twoLayerWhiteInterval = interval;
        } else {
            s.whiteColourPause = pause;
            s.whiteColourInterval = interval;
        }
    }
    const std::uint8_t passValue = p[joblang::kGsPassValue];
    // For example, a pass value of 0x0B sets the whiteness level from the span byte and gives gain
    // index (11 >> 1) & 15 = 5.
    if ((passValue & 1) != 0) s.whitenessLevel = WhitenessLevel(interval);
    s.gainIndex = (passValue >> 1) & 15;
    return 0;
}

// Finishes the current plane set: the planes are spread and scaled in place, and then
// planeSetCount advances so that the next block gets a new store. This happens even when no store
// was made for the set.
void CYmpFile::State::GraphicsEnd() {
    blockOpen = false;
    if (blockSkipped) {
        blockSkipped = false;
        return;
    }
    if (planeStores.size() > static_cast<std::size_t>(planeSetCount)) {
        const JobSettings& s = settings;
        PlaneStore& store = planeStores[static_cast<std::size_t>(planeSetCount)];
        const PlaneView white{store.white.span(), planeRows, store.width, 1};
        const PlaneView colour{store.colour.span(), planeRows, store.width, s.channels};
        SpreadToFullResolution(white, s.xResolution, s.yResolution, true);
        SpreadToFullResolution(colour, s.xResolution, s.yResolution, false);
        ApplyWhiteMode(store.white.span(), s.whiteMode);
        // 1-bit data in a full-width plane fills every other entry.
        if (s.colourDotMode != 0 && s.whiteDotMode == 0) {
            if (s.whiteMode != 0) WidenRows(white, 0, 1);
            if (s.channels == 8 && !store.colour.empty()) WidenRows(colour, 6, 2);
        }
        // Scaling runs only when the block had a white plane.
        if (!store.white.empty()) {
            ScaleWhite(store.white.span(), WhiteScaleFactor(s.driver.byte30Bit0, s.passCharacter,
                                                            s.driver.byte15, s.gainIndex));
        }
    }
    ++planeSetCount;
}

// Reads the record prefix, decodes the rest into the line buffer, and adds each byte's dot weight
// to one row of the current store. It returns 0 or the FailRaster code.
int CYmpFile::State::RasterRecord(const joblang::RasterChannel& ch, std::uint32_t length) {
    std::array<std::uint8_t, joblang::kRasterPrefixSize> head{};
    if (length < head.size() || !in->ReadStreamBytes(head)) {
        return FailRaster({kErrRasterHeader, ""}, ch);
    }
    const int dotMode = ch.whiteDots ? settings.whiteDotMode : settings.colourDotMode;
    // The start is a bit offset turned into bytes and doubled for 2-bit dots: a value of 80 gives
    // 10, or 20 in 2-bit mode.
    std::size_t first = LoadBe16(head.data()) >> 3;
    if (dotMode == 1) first *= 2;

    const DecodeResult decoded = DecodeRaster(*in, length - head.size(), compression, first, line.span());
    if (decoded.error) return FailRaster(*decoded.error, ch);
    // Decoding runs before this check, so that the record's bytes are consumed even when the data
    // is dropped.
    if (blockSkipped || !blockOpen || planeStores.size() <= static_cast<std::size_t>(planeSetCount)) {
        return 0;
    }

    // A value of 17 gives row 2, and with direction 0 and 100 rows this becomes 97. rasterLine is
    // not changed here.
    int row = rasterLine / 8;
    if (direction == 0) row = planeRows - 1 - row;
    if (row < 0 || row >= planeRows) return 0;

    const PlaneStore& store = planeStores[static_cast<std::size_t>(planeSetCount)];
    const std::size_t width = static_cast<std::size_t>(store.width);
    // The end is clipped to the store width, so a longer decode writes no further than the row.
    const std::size_t end = decoded.end < width ? decoded.end : width;
    if (first >= end) return 0;
    const DotWeightTable& weights = DotWeights(dotMode);
    const std::uint8_t* data = line.data();
    const std::size_t rowStart = static_cast<std::size_t>(row) * width;

    if (ch.plane == joblang::RasterPlane::kColour) {
        const std::size_t channels = static_cast<std::size_t>(settings.channels);
        if (static_cast<std::size_t>(ch.channel) >= channels || store.colour.empty()) return 0;
        // Position i of this channel sits at (rowStart + i) × channels + channel. The weights add
        // up in 16 bits.
        std::uint16_t* out = store.colour.data() + rowStart * channels + static_cast<std::size_t>(ch.channel);
        for (std::size_t i = first; i < end; ++i) {
            out[i * channels] = static_cast<std::uint16_t>(out[i * channels] + weights[data[i]]);
        }
    } else {
        // A white record is taken when its channel is kWhiteAlways or equals whiteChannel.
        const bool selected = ch.channel == joblang::kWhiteAlways || ch.channel == whiteChannel;
        if (!selected || store.white.empty()) return 0;
        std::uint16_t* out = store.white.data() + rowStart;
        for (std::size_t i = first; i < end; ++i) {
            out[i] = static_cast<std::uint16_t>(out[i] + weights[data[i]]);
        }
    }
    return 0;
}

}  // namespace ympreader
