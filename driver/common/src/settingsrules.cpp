// Consistency rules, Max White, pass count and print time of YMJobSettings.
// Every division is C++ integer division (truncation toward zero).
#include "drvcommon/settingsrules.h"

#include <algorithm>
#include <cstring>

#include "envhelpers/envhelpers.h"

namespace {

// inkSelect: 0 colour only, 1 white only, 2 colour and white.
constexpr std::uint8_t kInkWhite = 1;
constexpr std::uint8_t kInkColorWhite = 2;

constexpr std::uint8_t kRollPlatenHeight = 18;
constexpr std::int32_t kNoTransparentColor = 0xFFFFFF;

// "SetupMode" bit that slows the HQ resolution down further.
constexpr std::uint32_t kSetupModeSlowHq = 4;

// White is in use for white-only and for colour-and-white jobs.
bool WhiteUsed(const YMJobSettings& s) {
    return s.inkSelect == kInkWhite || s.inkSelect == kInkColorWhite;
}

// Only resolutions 1 and 4 keep the extra pass features; rule 6 clears them for the others.
bool ResolutionKeepsPasses(std::uint8_t resolution) { return resolution == 1 || resolution == 4; }

// A resolution outside 1-4 reads the tables' row 0.
std::size_t ResolutionRow(std::uint8_t resolution) {
    return (resolution >= 1 && resolution <= 4) ? resolution : 0;
}

// A step past the tables' last column reads that last column.
std::size_t StepIndex(unsigned step) { return std::min<std::size_t>(step, kWhiteSteps - 1); }

// Finishing fluid 3 takes two passes when white is printed, otherwise one; any other nonzero
// setting takes one pass.
std::int32_t FluidPasses(const YMJobSettings& s) {
    if (s.finishingFluid == 3 && WhiteUsed(s)) return 2;
    return s.finishingFluid != 0 ? 1 : 0;
}

}  // namespace

YMJobSettings MakeJobSettings() {
    YMJobSettings s;
    // Every byte starts at zero, padding included.
    std::memset(&s, 0, sizeof s);
    return s;
}

void ApplySettingRules(YMJobSettings& s) {
    // The rules run in their numbered order, and later ones see earlier changes. Rule 4 leaves a
    // roll job at resolution 1 or 4, so rule 6 never fires for it. Rule 7 sees White Enhance after
    // rules 1 and 2 may have zeroed it.
    const bool roll = s.withRoll != 0;
    // 1
    if (roll) {
        s.finishingFluid = 0;
        s.whiteEnhance = 0;
    }
    // 2
    if (s.inkSelect != kInkColorWhite) {
        s.whiteEnhance = 0;
        s.chokeWidth = 0;
        s.ecoMode = 0;
    }
    // 3
    if (!roll && s.inkSelect == kInkWhite) s.colorMultiplePass = 0;
    // 4
    if (roll) {
        if (!ResolutionKeepsPasses(s.resolution)) s.resolution = 1;
        s.twoLayerWhite = 0;
        s.doublePrinting = 0;
        s.whiteColorPause = 0;
        s.backgroundBlack = 0;
        s.platenHeightSet = 1;
        s.platenHeight = kRollPlatenHeight;
    }
    // 5
    if (!WhiteUsed(s)) {
        s.transparentColorOn = 0;
        s.transparentColor = kNoTransparentColor;
    } else if (!roll) {
        s.inkVolume = 10;
        s.doublePrinting = 0;
    }
    // 6
    if (!ResolutionKeepsPasses(s.resolution)) {
        s.twoLayerWhite = 0;
        s.whiteColorPause = 0;
        s.colorMultiplePass = 0;
        s.uniDirectional = 0;
        s.doublePrinting = 0;
    }
    // 7
    s.antiblurWidth = std::min(s.antiblurWidth, s.whiteEnhance);
}

std::uint32_t GetMaxWhite(const YMJobSettings& s) {
    if (!WhiteUsed(s)) return 0;
    const std::size_t index = StepIndex(s.highlight);
    if (s.withRoll == 0) {
        std::uint32_t value = kMaxWhiteNormal[index];
        // Without a roll, each White Enhance step adds 25, for colour-and-white jobs only.
        if (s.inkSelect == kInkColorWhite) value += s.whiteEnhance * 25u;
        return value;
    }
    if (s.inkSelect != kInkColorWhite) return kMaxWhiteRoll[index];
    // Exact in double for every byte value of whiteEnhance.
    return static_cast<std::uint32_t>(s.whiteEnhance * 12.5 + 0.5 + kMaxWhiteRoll[index]);
}

std::int32_t GetPassCount(const YMJobSettings& s) {
    if (s.withRoll != 0) {
        // A roll job's count depends only on multiple pass and resolution; fluid passes are not
        // added.
        if (s.colorMultiplePass != 0) return 16;
        return s.resolution == 4 ? 8 : 4;
    }
    const std::size_t row = ResolutionRow(s.resolution);
    std::int32_t colour = kColorPasses[row];
    // Multiple pass doubles the colour passes.
    if (s.colorMultiplePass != 0) colour *= 2;

    std::uint8_t step = 0;
    if (s.twoLayerWhite == 0) {
        int formed = s.highlight;
        // The white step is Highlight plus half of White Enhance rounded up, so Highlight 5 with
        // White Enhance 3 gives step 7. With two-layer white the step stays 0.
        if (s.inkSelect == kInkColorWhite) formed += (s.whiteEnhance + 1) / 2;
        step = static_cast<std::uint8_t>(formed);  // cut to 8 bits, as the rule forms it
    }
    const std::int32_t white = kWhitePasses[row][StepIndex(step)];
    const std::int32_t fluid = FluidPasses(s);

    // Colour only counts colour plus fluid. White only counts fluid plus white, twice for two
    // layers. A pause runs colour and white one after the other. Two-layer white without a pause
    // adds a single white count. Otherwise colour and white print together and the longer one
    // counts.
    if (!WhiteUsed(s)) return colour + fluid;
    if (s.inkSelect == kInkWhite) return fluid + (s.twoLayerWhite != 0 ? 2 * white : white);
    // Colour and white.
    if (s.whiteColorPause != 0) return colour + fluid + (s.twoLayerWhite != 0 ? 2 * white : white);
    if (s.twoLayerWhite != 0) return colour + white + fluid;
    return fluid + std::max(colour, white);
}

std::int32_t GetPrintTime(const YMJobSettings& s) {
    // Read on every call, though only a non-roll job at resolution 4 uses it.
    const std::uint32_t setupMode = envhelpers::ReadToolsDword(envhelpers::kToolsKeyPath, envhelpers::kSetupModeValue);
    const std::int32_t fluid = FluidPasses(s);
    // Time counts 25 units per pass. Fluid passes are taken out here and added back unscaled at
    // the end.
    const std::int32_t c = (GetPassCount(s) - fluid) * 25;
    const bool multiple = s.colorMultiplePass != 0;

    std::int32_t t = 0;
    bool done = false;
    std::int32_t factor = 10;
    if (s.withRoll != 0) {
        // A roll job at resolution 1 without multiple pass takes one and a half times the pass
        // time. Other roll jobs keep factor 10, since the slower resolution 4 factors apply only
        // without a roll.
        if (s.resolution == 1 && !multiple) {
            t = 15 * c / 10;
            done = true;
        }
    } else if (s.resolution == 4) {
        factor = (setupMode & kSetupModeSlowHq) != 0 ? 15 : 14;
    }
    // With multiple pass the first 200 units are not scaled. For a non-roll job at resolution 4,
    // factor 14 and c = 400 give 200 × 14 / 10 + 200 = 480.
    if (!done) t = multiple ? (c - 200) * factor / 10 + 200 : factor * c / 10;

    std::int32_t result = fluid * 25 + t;
    // Unidirectional printing doubles the whole time, fluid included.
    if (s.uniDirectional != 0) result *= 2;
    return result;
}
