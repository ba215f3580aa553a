// BuildJobRecords and BuildOpenRecords: the device mode through the settings
// rules into the records, the developer override, the platen list and what
// the page start adds.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "drvrender/jobrecords.h"
#include "platenlist/platenlist.h"
#include "platform/text.h"

namespace drvrender {
namespace {

constexpr std::size_t kJobNameLength = 128;  // bytes of the document name kept
constexpr std::size_t kPathField = 260;      // a path field with its terminator

std::uint8_t LowByte(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

// A text of the device mode up to its first NUL, at most 259 bytes and never
// beyond the field.
std::string TextField(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, std::min(size, debugblock::kMaxStringLength)));
}

void SetPath(char (&field)[kPathField], const std::string& text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

}  // namespace

std::string DocumentJobName(std::u16string_view documentName) {
    std::string ansi = qz::Utf16ToAnsi(documentName);
    if (ansi.size() > kJobNameLength) ansi.resize(kJobNameLength);
    return ansi;
}

bool OverrideInForce(const OEMDEV& dev) {
    return debugblock::DebugBlockValid(dev) && debugblock::Int32At(dev, debugblock::kEnable) != 0 &&
           debugblock::Int32At(dev, debugblock::kEnableRender) != 0;
}

YMJobSettings JobSettingsFrom(const OEMDEV& dev, std::string_view jobName) {
    YMJobSettings s = MakeJobSettings();
    std::memcpy(s.jobName, jobName.data(), std::min(jobName.size(), sizeof s.jobName));
    s.withRoll = OverrideInForce(dev) && debugblock::Int32At(dev, debugblock::kRoll) != 0 ? 2 : 0;
    if (dev.noWhite != 0)
        s.inkSelect = dev.blackOnly != 0 ? 3 : 0;
    else
        s.inkSelect = dev.whiteOnly != 0 ? 1 : 2;
    s.finishingFluid = LowByte(dev.finishingFluid);
    s.resolution = LowByte(dev.resolution);
    s.ecoMode = dev.ecoMode;
    s.inkVolume = LowByte(10 - dev.inkVolume);
    s.doublePrinting = LowByte(dev.doublePrinting);
    s.highlight = LowByte(dev.highlight);
    s.mask = LowByte(dev.mask);
    s.whiteEnhance = LowByte(dev.whiteEnhance);
    s.antiblurWidth = LowByte(dev.antiblurWidth);
    s.twoLayerWhite = dev.twoLayerWhite;
    s.twoLayerWhiteSpan = LowByte(dev.twoLayerWhiteSpan);
    s.whiteColorPause = dev.whiteColorPause;
    s.whiteColorPauseSpan = LowByte(dev.whiteColorPauseSpan);
    s.backgroundBlack = dev.backgroundBlack;
    s.colorMultiplePass = dev.colorMultiplePass;
    s.transparentColorOn = dev.transparentColorOn;
    s.transparentColor = dev.transparentColor;
    s.tolerance = LowByte(dev.tolerance - 1);
    s.minimumWhiteness = LowByte(dev.minimumWhiteness);
    s.chokeWidth = LowByte(dev.chokeWidth);
    s.saturation = LowByte(dev.saturation);
    s.brightness = LowByte(dev.brightness);
    s.contrast = LowByte(dev.contrast);
    s.balanceCyan = dev.balanceCyan;
    s.balanceMagenta = dev.balanceMagenta;
    s.balanceYellow = dev.balanceYellow;
    s.balanceBlack = dev.balanceBlack;
    s.uniDirectional = dev.uniDirectional;
    s.outputMode = LowByte(dev.outputMode);
    const std::string transfer = TextField(dev.transferPath, sizeof dev.transferPath);
    std::memcpy(s.transferPath, transfer.data(), transfer.size());
    // Written as an int32: the three bytes after it stay 0.
    const std::int32_t hostKind = 3;
    std::memcpy(&s.hostKind, &hostKind, sizeof hostKind);
    s.hostVersion = -1;
    return s;
}

void ApplyOverride(const OEMDEV& dev, YMJobParam& job, YMPrintParam& print) {
    using namespace debugblock;
    auto at = [&](std::size_t offset) { return Int32At(dev, offset); };
    print.halftoneType = at(kHalftoneType);
    print.rawCalibrate = at(kRawCalibrate);
    print.reserved988 = at(kReserved988);
    job.headMoveMode = at(kHeadMoveMode);
    job.compression = at(kCompression);
    job.compressionLimit = at(kCompressionLimit);
    if (at(kInkLimit) != 0) print.inkLimit = at(kInkLimit);
    print.inkLimitCurve = FloatAt(dev, kInkLimitCurve);
    SetPath(print.calibrationPath, StringAt(dev, kCalibrationPath));
    SetPath(print.lutPath, StringAt(dev, kLutPath));
    SetPath(print.improvePath, StringAt(dev, kImprovePath));
    job.streamMode = at(kStreamMode);
    job.streamMode2 = at(kStreamMode2);
    print.white.whiteUsed = at(kWhiteUsed);
    print.white.inkSetCode = at(kInkSetCode);
    print.white.reserved12 = at(kWhiteReserved);
    print.white.chokeX = at(kChokeX);
    print.white.chokeY = at(kChokeY);
    print.white.chokeOn = at(kChokeOn);
    print.white.maxWhite = at(kMaxWhite);
    print.white.passMode = at(kPassMode);
    print.transparentColorOn = at(kTransparentColorOn);
    // Red, green and blue from the low bytes of three int32s.
    print.transparentColor = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(LowByte(at(kTransparentRed))) |
        static_cast<std::uint32_t>(LowByte(at(kTransparentGreen))) << 8 |
        static_cast<std::uint32_t>(LowByte(at(kTransparentBlue))) << 16);
    print.tolerance = at(kTolerance);
    print.whiteCurveMode = at(kWhiteCurveMode);
    print.rawInput = at(kRawInput);
    print.rawWidth = at(kRawWidth);
    print.rawLineCount = at(kRawLineCount);
    SetPath(print.rawPath, StringAt(dev, kRawPath));
    job.altStartFlags = at(kAltStartFlags);
    print.bh13TableFromFile = at(kBh13TableFromFile);
    SetPath(print.bh13TablePath, StringAt(dev, kBh13TablePath));
    print.planeMask = at(kPlaneMask);
    print.dotSizeMask = at(kDotSizeMask);
    if (const std::int32_t level = MaskLevel(dev.mask); level >= 0) print.white.maskLevel = level;
}

std::int32_t BuildJobRecords(const OEMDEV& dev, const JobContext& context, YMJobParam& job,
                             YMPrintParam& print) {
    const bool inForce = OverrideInForce(dev);
    YMJobSettings s = JobSettingsFrom(dev, context.jobName);
    ApplySettingRules(s);
    job = BuildJobParam(s);
    print = BuildPrintParam(s, dev.fileOutputPort, context.hostProgram);
    if (inForce) {
        ApplyOverride(dev, job, print);
        print.autoSetting = 0;
    }
    job.platenHeightSet = dev.platenHeightSet;
    job.platenHeight = dev.platenHeight;

    std::vector<PlatenEntry> entries;
    std::vector<std::int32_t> ids;
    std::int32_t count = 0;
    std::int32_t code = 0;
    try {
        code = ReadPlatenList(entries, ids, count);
    } catch (const std::bad_alloc&) {
        code = kNoMemory;
    }
    if (code < 0) return code;
    const auto found = std::find(ids.begin(), ids.end(), context.platenId);
    if (found != ids.end()) job.platen = entries[static_cast<std::size_t>(found - ids.begin())];
    return 0;
}

std::int32_t BuildOpenRecords(const OEMDEV& dev, const OpenContext& context, YMJobParam& job,
                              YMPrintParam& print) {
    const std::int32_t code = BuildJobRecords(dev, context.job, job, print);
    if (code < 0) return code;
    job.copies = context.copies;
    if (print.autoSetting == 0) {
        // A path that does not fit its field fails the page rather than
        // naming a file that was never meant.
        const auto fill = [&](char (&field)[kPathField], const char* name) {
            if (field[0] != '\0') return true;
            if (context.pluginDirectory.empty()) return false;  // no path names the plug-in's folder
            const std::string path = context.pluginDirectory + name;
            if (path.size() >= kPathField) return false;
            SetPath(field, path);
            return true;
        };
        const char* calibration = print.resolution.xMode == 3 ? kCalibrationHighRes : kCalibration;
        if (!fill(print.calibrationPath, calibration) || !fill(print.lutPath, kLookupTable))
            return kMissingDriverFiles;
    }
    return 0;
}

}  // namespace drvrender
