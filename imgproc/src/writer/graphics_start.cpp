/*
 * Fills the graphics start payload of one block from the block description and the job and print
 * parameters. The normal form and the alternative form (nonzero altStartFlags) differ in the
 * colour, white-mode and pass-code choices. Later rules overwrite bytes set by earlier ones, so
 * reordering the steps changes the bytes produced.
 */
#include "writer/graphics_start.h"

#include "writer/byte_order.h"

namespace rasterprep {

using namespace joblang;

namespace {

// Entry v of a five-entry table indexed by the block's pass variant; a
// variant outside 0-4 reads entry 0.
std::uint8_t ByVariant(const std::array<std::uint8_t, 5>& table, std::int32_t variant) {
    return variant >= 0 && variant < 5 ? table[static_cast<std::size_t>(variant)] : table[0];
}

constexpr std::array<std::uint8_t, 5> kHqPassCodes = {0, 11, 8, 12, 9};  // pass mode 4
constexpr std::array<std::uint8_t, 5> kPassValues = {0, 5, 2, 3, 4};     // pass mode 3, doubled
constexpr std::uint8_t kPassCodeHq = 60;
constexpr std::uint8_t kPassCodeHqSetup = 59;
constexpr std::uint8_t kPassCodeAlt = 59;
constexpr std::uint8_t kPassCodeLowLines = 68;  // 300 dpi lines, neither colour nor white

std::uint8_t WhiteModeByte(const YMBlockDesc& block, const YMPrintParam& print) {
    // No white in the job, or a block with no first white code, gives 0; a second white code gives
    // 3 whatever whiteMode is.
    if (print.white.whiteUsed == 0 || block.whiteCodeA < 0) return 0;
    if (block.whiteCodeB >= 0) return 3;
    if (block.whiteMode != 0) return 2;
    return 1;
}

std::uint8_t DoublePrintStrength(std::int32_t doublePrinting) {
    switch (doublePrinting) {
    case 1: return 20;
    case 2: return 45;
    case 3: return 70;
    default: return 0;
    }
}

}  // namespace

bool GraphicsStartReadsSetupMode(const YMBlockDesc& block, const YMJobParam& job,
                                 const YMPrintParam& print) {
    return job.altStartFlags == 0 && block.passVariant == 0 && print.highQuality != 0;
}

GraphicsStartPayload BuildGraphicsStartPayload(const YMBlockDesc& block, const YMJobParam& job,
                                               const YMPrintParam& print, int blockIndex,
                                               bool setupModeBit2) {
    const bool alt = job.altStartFlags != 0;
    GraphicsStartPayload p{};

    p[kGsColour] = alt ? 0 : Low8(block.colorPresent);
    p[kGsWhiteMode] = alt ? 1 : WhiteModeByte(block, print);
    const bool colour = p[kGsColour] != 0;
    const bool white = p[kGsWhiteMode] != 0;

    std::uint8_t pass = 0;
    if (!alt) {
        // White at pass mode 4 picks a code by variant, but the high-quality rule below replaces
        // it for variant 0.
        if (white && print.white.passMode == 4) pass = ByVariant(kHqPassCodes, block.passVariant);
        if (block.passVariant == 0 && print.highQuality != 0) {
            pass = setupModeBit2 ? kPassCodeHqSetup : kPassCodeHq;
        }
    } else if (print.highQuality == 0 && job.colorMultiplePass == 0) {
        pass = kPassCodeAlt;
    }
    // Checked after both forms, so at yMode 2 a block with neither colour nor white gets this code
    // whatever was chosen above.
    if (print.resolution.yMode == 2 && !colour && !white) pass = kPassCodeLowLines;
    p[kGsPassCode] = pass;

    p[kGsLayerRepeats] = Low8(block.layerRepeats);
    p[kGsPackBits] = job.compression == 1 ? 1 : 0;
    p[kGsDirection] = 0;
    PutBe16(&p[kGsXDpi], XDpi(print.resolution.xMode));
    PutBe16(&p[kGsYDpi], YDpi(print.resolution.yMode));

    // A colour layer needs colour in the block or ink selection 1, and colour multiple pass on.
    const bool colourLayer =
        (block.colorPresent != 0 || job.inkSelect == 1) && job.colorMultiplePass != 0;
    std::uint8_t layerOption = 0;
    if (job.withRoll == 0) {
        layerOption = colourLayer ? 2 : Low8(block.whiteMode);
    } else {
        if (colourLayer) layerOption = 3;
        // With a roll, high quality without multiple pass forces 2, even over the colour layer's
        // 3.
        if (print.highQuality != 0 && job.colorMultiplePass == 0) layerOption = 2;
    }
    p[kGsLayerOption] = layerOption;

    // Pause span, then double-print strength (which overrides it), then the
    // pass value of pass mode 3.
    if (print.whiteColorPause != 0 && colour) {
        p[kGsSpan] = Low8(print.whiteColorPauseSpan);
        p[kGsPauseFlag] = 1;
    } else if (print.twoLayerWhite != 0 && white && blockIndex != 0) {
        p[kGsSpan] = Low8(print.twoLayerWhiteSpan);
        p[kGsPauseFlag] = 1;
    }
    // This applies only to ink selections 0 and 3 with a strength of 1-3 on a colour block. It
    // replaces any pause span with the strength; for example, doublePrinting 2 writes 45.
    if ((job.inkSelect == 0 || job.inkSelect == 3) && job.doublePrinting >= 1 &&
        job.doublePrinting <= 3 && colour) {
        p[kGsSpan] = DoublePrintStrength(job.doublePrinting);
        p[kGsPassValue] = 1;
        p[kGsPauseFlag] = 1;
    }
    if (white && print.white.passMode == 3) {
        // Example: variant 1 reads 5 and writes 10; a variant outside 0-4 reads entry 0 and writes
        // 0.
        p[kGsPassValue] = static_cast<std::uint8_t>(2 * ByVariant(kPassValues, block.passVariant));
    }

    // Dot modes: 5 every plane 2-bit, 1 colour planes 2-bit, 0 all 1-bit.
    switch (print.halftoneType) {
    case 3:
    case 4: p[kGsDotModes] = 5; break;
    case 5: p[kGsDotModes] = 1; break;
    default: p[kGsDotModes] = 0; break;
    }

    std::uint8_t tag = 0;
    if (colour) {
        // Colour blocks take 2 for extra ink 1 or 4 and 3 for extra ink 2. Blocks with neither
        // colour nor white take 1 for extra ink 3 or 4. White blocks keep 0.
        if (job.extraInk == 1 || job.extraInk == 4) tag = 2;
        else if (job.extraInk == 2) tag = 3;
    } else if (!white) {
        if (job.extraInk == 3 || job.extraInk == 4) tag = 1;
    }
    p[kGsLayerTag] = tag;
    return p;
}

}  // namespace rasterprep
