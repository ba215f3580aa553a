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
    // Every value as the device-mode service brings it into range, so that a
    // block that reached the plug-in some other way prints the same.
    const auto in = [&dev](std::int32_t OEMDEV::*field) { return CheckedValue(dev, field); };
    const auto byte = [&in](std::int32_t OEMDEV::*field) { return LowByte(in(field)); };
    YMJobSettings s = MakeJobSettings();
    std::memcpy(s.jobName, jobName.data(), std::min(jobName.size(), sizeof s.jobName));
    s.withRoll = OverrideInForce(dev) && debugblock::Int32At(dev, debugblock::kRoll) != 0 ? 2 : 0;
    if (in(&OEMDEV::noWhite) != 0)
        s.inkSelect = in(&OEMDEV::blackOnly) != 0 ? 3 : 0;
    else
        s.inkSelect = in(&OEMDEV::whiteOnly) != 0 ? 1 : 2;
    s.finishingFluid = byte(&OEMDEV::finishingFluid);
    s.resolution = byte(&OEMDEV::resolution);
    s.ecoMode = in(&OEMDEV::ecoMode);
    s.inkVolume = LowByte(10 - in(&OEMDEV::inkVolume));
    s.doublePrinting = byte(&OEMDEV::doublePrinting);
    s.highlight = byte(&OEMDEV::highlight);
    s.mask = byte(&OEMDEV::mask);
    s.whiteEnhance = byte(&OEMDEV::whiteEnhance);
    s.antiblurWidth = byte(&OEMDEV::antiblurWidth);
    s.twoLayerWhite = in(&OEMDEV::twoLayerWhite);
    s.twoLayerWhiteSpan = byte(&OEMDEV::twoLayerWhiteSpan);
    s.whiteColorPause = in(&OEMDEV::whiteColorPause);
    s.whiteColorPauseSpan = byte(&OEMDEV::whiteColorPauseSpan);
    s.backgroundBlack = in(&OEMDEV::backgroundBlack);
    s.colorMultiplePass = in(&OEMDEV::colorMultiplePass);
    s.transparentColorOn = in(&OEMDEV::transparentColorOn);
    s.transparentColor = in(&OEMDEV::transparentColor);
    s.tolerance = LowByte(in(&OEMDEV::tolerance) - 1);
    s.minimumWhiteness = byte(&OEMDEV::minimumWhiteness);
    s.chokeWidth = byte(&OEMDEV::chokeWidth);
    s.saturation = byte(&OEMDEV::saturation);
    s.brightness = byte(&OEMDEV::brightness);
    s.contrast = byte(&OEMDEV::contrast);
    s.balanceCyan = in(&OEMDEV::balanceCyan);
    s.balanceMagenta = in(&OEMDEV::balanceMagenta);
    s.balanceYellow = in(&OEMDEV::balanceYellow);
    s.balanceBlack = in(&OEMDEV::balanceBlack);
    s.uniDirectional = in(&OEMDEV::uniDirectional);
    s.outputMode = byte(&OEMDEV::outputMode);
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
    if (const std::int32_t level = MaskLevel(CheckedValue(dev, &OEMDEV::mask)); level >= 0)
        print.white.maskLevel = level;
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
    job.platenHeightSet = CheckedValue(dev, &OEMDEV::platenHeightSet);
    job.platenHeight = CheckedValue(dev, &OEMDEV::platenHeight);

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
