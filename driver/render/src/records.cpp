// The two records from YMJobSettings: the job record, the print record with
// its white and host parts.
#include <algorithm>
#include <cstring>

#include "drvrender/jobrecords.h"
#include "envhelpers/envhelpers.h"

namespace drvrender {
namespace {

// WhiteUsed treats only these two inkSelect values as printing white; every other value counts as
// no white.
constexpr std::uint8_t kInkWhite = 1;
constexpr std::uint8_t kInkColorWhite = 2;

bool WhiteUsed(const YMJobSettings& s) { return s.inkSelect == kInkWhite || s.inkSelect == kInkColorWhite; }

// A NUL-terminated copy of at most size - 1 bytes into a zeroed field.
void CopyText(char* field, std::size_t size, const char* text, std::size_t length) {
    // Zeroing the whole field first leaves the bytes after the copied text zero, so the field
    // always ends in NUL. size must be at least 1.
    std::memset(field, 0, size);
    std::memcpy(field, text, std::min(length, size - 1));
}

}  // namespace

// Codes 1 and 4 share {3, 3}, 2 gives {3, 4} and 3 gives {3, 0}. Any other code, 0 included, gives
// {0, 0}.
RESOLUTION ResolutionModes(std::int32_t resolution) {
    switch (resolution) {
        case 1:
        case 4: return {3, 3};
        case 2: return {3, 4};
        case 3: return {3, 0};
        default: return {0, 0};
    }
}

// The Fixed helpers set the values that never come from the settings. Each Build function calls
// them on a value-initialized record, so every field not set afterwards stays zero.
void FixedJobValues(YMJobParam& job) {
    job.compression = 1;
    job.compressionLimit = 99;
    job.headMoveMode = 1;
    job.whiteBlocks = 1;
}

void FixedWhiteValues(YMWhiteParam& white) {
    white.optionValue = 1;
    white.chokeOn = 1;
    white.whiteMargin = 1;
}

void FixedPrintValues(YMPrintParam& print) {
    print.autoSetting = 1;
    FixedWhiteValues(print.white);
    print.inkLimit = 180;
    print.reserved1004 = 1;
    print.hostInfo.sourceKind = 3;
}

YMJobParam BuildJobParam(const YMJobSettings& s) {
    YMJobParam job{};
    FixedJobValues(job);
    job.inkSelect = s.inkSelect;
    // Finishing fluid gives 3 when on and 0 when off, but the raw setting is also copied into
    // job.finishingFluid below.
    job.extraInk = s.finishingFluid != 0 ? 3 : 0;
    // An out-of-range platen code falls back to entry 0.
    job.platen = kBuiltInPlatens[s.platenCode < kBuiltInPlatens.size() ? s.platenCode : 0];
    job.platenHeightSet = s.platenHeightSet;
    job.platenHeight = s.platenHeight;
    job.copies = s.copies;
    // strnlen stops at the settings field's size, so an unterminated name is still read within
    // bounds, then cut to the job field's size less one.
    CopyText(job.jobName, sizeof job.jobName, s.jobName, strnlen(s.jobName, sizeof s.jobName));
    job.uniDirectional = s.uniDirectional;
    job.backgroundBlack = s.backgroundBlack;
    job.colorMultiplePass = s.colorMultiplePass;
    job.doublePrinting = s.doublePrinting;
    job.finishingFluid = s.finishingFluid;
    // Roll on becomes 2, not 1; roll also sets fastMode in the white record.
    job.withRoll = s.withRoll != 0 ? 2 : 0;
    return job;
}

YMWhiteParam BuildWhiteParam(const YMJobSettings& s) {
    YMWhiteParam w{};
    FixedWhiteValues(w);
    const bool white = WhiteUsed(s);
    w.whiteUsed = white ? 1 : 0;
    // With inkSelect 2, backgroundBlack 1 gives 1 and 0 gives 2; any other inkSelect gives 3.
    w.inkSetCode = s.inkSelect == kInkColorWhite ? (s.backgroundBlack != 0 ? 1 : 2) : 3;
    w.chokeX = s.chokeWidth;
    w.chokeY = s.chokeWidth;
    // MaskLevel returns -1 outside 0 to 5; the clamp keeps that out, while the raw mask is still
    // copied.
    w.maskLevel = std::max(MaskLevel(s.mask), 0);
    w.mask = s.mask;
    w.passCount = GetPassCount(s);
    w.highlight = s.highlight;
    w.maxWhite = static_cast<std::int32_t>(GetMaxWhite(s));
    w.minWhiteness = s.minimumWhiteness;
    w.passMode = 2;
    // Mode 4 applies only with white. For example, inkSelect 1 with colorMultiplePass 1, no pause
    // and twoLayerWhite 1 stays 2 at resolution 2 and becomes 4 at resolution 4.
    if (white && (s.colorMultiplePass == 0 || s.whiteColorPause != 0 ||
                  (s.twoLayerWhite != 0 && (s.resolution == 1 || s.resolution == 4))))
        w.passMode = 4;
    w.ecoMode = s.ecoMode;
    w.fastMode = s.withRoll != 0 ? 1 : 0;
    w.whiteEnhance = s.whiteEnhance;
    w.antiblurWidth = s.antiblurWidth;
    w.antiblurX = s.antiblurWidth != 0 ? 100 : 0;
    w.antiblurY = w.antiblurX;
    // The choke works from the white of a lower White Enhance: at most 3,
    // less the antiblur width, formed in a byte as the settings hold it.
    YMJobSettings choke = s;
    // Only the copy changes, so GetMaxWhite sees every other setting as is. For example,
    // whiteEnhance 5 with antiblurWidth 1 gives 3 - 1 = 2.
    choke.whiteEnhance = static_cast<std::uint8_t>(std::min<int>(s.whiteEnhance, 3) - s.antiblurWidth);
    w.chokeWhite = static_cast<std::int32_t>(GetMaxWhite(choke));
    return w;
}

YMHostInfo BuildHostInfo(const YMJobSettings&, std::u16string_view hostProgram) {
    YMHostInfo h{};
    h.sourceKind = 3;
    h.hostVersion = envhelpers::GetFileVersionPacked(hostProgram);
    h.secondVersion = 0;
    // The UI module's version is read from the driver directory; the settings argument is not
    // used.
    h.uiVersion = envhelpers::GetFileVersionPacked(envhelpers::GetDriverDirW() + u"drvui.dll");
    h.pcInfo = envhelpers::MakePcInfo();
    return h;
}

YMPrintParam BuildPrintParam(const YMJobSettings& s, std::int32_t fileOutputPort,
                             std::u16string_view hostProgram) {
    YMPrintParam p{};
    FixedPrintValues(p);
    p.resolution = ResolutionModes(s.resolution);
    // Resolution 4 maps to the same modes as 1; this flag is the only difference.
    p.highQuality = s.resolution == 4 ? 1 : 0;
    p.inkType = 0;
    // outputMode 1 gives 0; otherwise a nonzero file output port gives 1, and none gives 2.
    p.outputTarget = s.outputMode == 1 ? 0 : (fileOutputPort != 0 ? 1 : 2);
    p.white = BuildWhiteParam(s);
    p.transparentColorOn = s.transparentColorOn;
    p.transparentColor = s.transparentColor;
    // Formed in int: a settings tolerance of 255 gives 256.
    p.tolerance = s.tolerance + 1;
    p.saturation = s.saturation;
    p.brightness = s.brightness;
    p.contrast = s.contrast;
    p.whiteColorPause = s.whiteColorPause;
    p.whiteColorPauseSpan = s.whiteColorPauseSpan;
    p.twoLayerWhite = s.twoLayerWhite;
    p.twoLayerWhiteSpan = s.twoLayerWhiteSpan;
    p.cyanBalance = s.balanceCyan;
    p.magentaBalance = s.balanceMagenta;
    p.yellowBalance = s.balanceYellow;
    p.blackBalance = s.balanceBlack;
    // The step is the inverse of the setting: inkVolume 3 gives 7.
    p.inkVolumeStep = 10 - s.inkVolume;
    p.transferMode = s.outputMode;
    CopyText(p.transferPath, sizeof p.transferPath, s.transferPath, strnlen(s.transferPath, sizeof s.transferPath));
    p.hostInfo = BuildHostInfo(s, hostProgram);
    return p;
}

std::int32_t MaskLevel(std::int32_t mask) {
    // Out-of-range masks give -1. Mask 0 shares level 20 with mask 3.
    static constexpr std::int32_t kLevels[] = {20, 0, 10, 20, 30, 40};
    return mask >= 0 && mask <= 5 ? kLevels[mask] : -1;
}

}  // namespace drvrender
