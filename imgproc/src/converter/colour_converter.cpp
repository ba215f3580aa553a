// Building and freeing the colour converter.
#include "converter/colour_converter.h"

#include <cmath>
#include <new>

#include "converter/separate_line.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

// The white margin holds white at 95 %: the single-precision 0.95.
constexpr float kMargin = 0.95f;

// The low 16 bits of truncate(value x 0.95f), in single precision.
std::int32_t WithMargin(std::int32_t value) {
    const float scaled = static_cast<float>(value) * kMargin;  // |scaled| < 2^31
    return static_cast<std::int32_t>(static_cast<std::int64_t>(scaled) & 0xFFFF);
}

void FillSettings(YMColorConverter& converter, const YMPrintParam& print, int n) {
    const YMWhiteParam& white = print.white;
    converter.rawCalibrate = print.rawCalibrate;
    converter.whiteMinimum = white.minWhiteScale;
    converter.whiteMaximum = white.whiteScale;
    if (white.whiteMargin != 0) {
        converter.whiteMinimum = WithMargin(converter.whiteMinimum);
        converter.whiteMaximum = WithMargin(converter.whiteMaximum);
    }
    converter.transparentOn = print.transparentColorOn != 0 ? 1 : 0;
    converter.inkSetCode = white.inkSetCode;
    converter.whiteMargin = white.whiteMargin;
    converter.channels = n;
}

std::int32_t OpenCalibration(YMColorConverter& converter, const YMPrintParam& print, int n) {
    const YMWhiteParam& white = print.white;
    // Balance values in slot order: black, yellow, cyan, magenta, extra 1, 2.
    const int balance[kCalibrationMaxInks] = {print.blackBalance,  print.yellowBalance,
                                              print.cyanBalance,   print.magentaBalance,
                                              print.extraBalanceA, print.extraBalanceB};
    int code = 0;
    YMCalibration* set =
        OpenYMCalibration(print.calibrationPath, n, balance, white.whiteUsed, white.maskLevel,
                          static_cast<std::uint16_t>(white.minWhiteScale),
                          white.inkSetCode == 1 ? 1 : 0, print.whiteCurveMode, &code);
    if (!IsUsableCalibration(set)) return code < 0 ? code : kErrCalibrationAlloc;
    converter.calibration.reset(set);
    return 0;
}

std::int32_t OpenWhiteTable(YMColorConverter& converter, const YMPrintParam& print, int width) {
    const YMWhiteParam& white = print.white;
    int code = 0;
    YMWhiteTable* table =
        OpenYMWhiteTable(width, white.highlight, print.resolution, white.ecoMode, &code);
    if (!IsUsableWhiteTable(table)) return code < 0 ? code : kErrWhiteTableAlloc;
    converter.whiteTable.reset(table);
    YMReduceWhiteTable(table, white.whiteEnhance, white.maxWhite);
    return 0;
}

std::int32_t Build(YMColorConverter& converter, const YMPrintParam& print, int n, int width,
                   bool ownLineCopies) {
    FillSettings(converter, print, n);
    if (const std::int32_t code = OpenCalibration(converter, print, n); code < 0) return code;

    std::int32_t code = 0;
    converter.inkLimit = MakeYMInkLimit(print.inkLimit, print.inkLimitCurve, n, &code);
    if (!converter.inkLimit) return code;

    const YMWhiteParam& white = print.white;
    if (white.whiteUsed != 0) {
        converter.transparent = MakeYMTransparentColor(print, n, width, ownLineCopies, &code);
        if (!converter.transparent) return code;
        if (converter.transparentOn != 0) {
            converter.transparent->whiteCurve =
                converter.calibration->slots[kCalibrationWhiteSlot].data();
        }
        if (white.whiteLevels >= 1) {
            if ((code = OpenWhiteTable(converter, print, width)) < 0) return code;
        }
    }

    converter.whiteRatio =
        static_cast<double>(white.maxWhite) / static_cast<double>(white.whiteCapacity);
    if (white.whiteMargin != 0) converter.whiteRatio *= static_cast<double>(kMargin);
    return 0;
}

}  // namespace

YMColorConverter* InvalidColorConverter() {
    return reinterpret_cast<YMColorConverter*>(~std::uintptr_t{0});
}

bool IsUsableColorConverter(const YMColorConverter* converter) {
    return converter != nullptr && converter != InvalidColorConverter() && !converter->released;
}

YMColorConverter* OpenYMColorConverter(const YMPrintParam& print, int n, int width,
                                       int ownLineCopies, int* error) {
    int ignored = 0;
    int& code = error != nullptr ? *error : ignored;
    code = 0;
    std::unique_ptr<YMColorConverter> converter(new (std::nothrow) YMColorConverter());
    if (!converter) {
        code = kErrConverterMissing;
        return InvalidColorConverter();
    }
    if (const std::int32_t rc = Build(*converter, print, n, width, ownLineCopies != 0); rc < 0) {
        code = rc;
        return InvalidColorConverter();
    }
    return converter.release();
}

std::int32_t CloseYMColorConverter(YMColorConverter* converter) {
    if (converter == nullptr || converter == InvalidColorConverter()) return kErrConverterClose;
    const std::int32_t code = converter->Release();
    delete converter;
    return code;
}

std::int32_t YMSetTransparentLine(YMColorConverter* converter, int slice, const std::uint8_t* rgb) {
    if (!IsUsableColorConverter(converter)) return kErrConverterMissing;
    if (slice < 0 || slice >= kSeparationSlices) return kErrTransparentMissing;
    if (!converter->transparent) return 0;
    return SetTransparentSlot(converter->transparent.get(), slice, rgb);
}

std::unique_ptr<ColourConverter> YMColorConverter::Open(const ColourConverterConfig& config,
                                                        std::int32_t& error) {
    error = 0;
    if (config.print == nullptr) {
        error = kErrConverterMissing;
        return nullptr;
    }
    int code = 0;
    YMColorConverter* converter = OpenYMColorConverter(
        *config.print, config.channels, config.bandWidth, config.whiteOnly ? 1 : 0, &code);
    if (!IsUsableColorConverter(converter)) {
        error = code < 0 ? code : kErrConverterMissing;
        return nullptr;
    }
    return std::unique_ptr<ColourConverter>(converter);
}

std::int32_t YMColorConverter::RegisterTransparentRow(std::int32_t slice, const std::uint8_t* rgb) {
    return YMSetTransparentLine(this, slice, rgb);
}

std::int32_t YMColorConverter::ConvertLine(const LookupTable& table, const ColourLine& line,
                                           LineRecord& out) {
    return YMSeparateLine(table.Handle(), line.rgb, line.mask, line.special, line.width, out,
                          line.startOffset, line.binaryMode, this, line.slice);
}

std::int32_t YMColorConverter::ApplyCalibration(LineRecord& line, std::int32_t width) {
    if (released || line.lines16 == nullptr || width > line.samples || line.planes < channels) {
        return kErrConverterMissing;
    }
    return YMApplyCalibration(calibration.get(), line.lines16, width, 0);
}

std::int32_t YMColorConverter::RawCalibrate() const { return released ? 0 : rawCalibrate; }

std::int32_t YMColorConverter::Release() {
    if (released) return kErrConverterClose;
    released = true;
    const bool hadInkLimit = inkLimit != nullptr;
    const bool hadCalibration = calibration != nullptr;
    whiteTable.reset();
    transparent.reset();
    inkLimit.reset();
    calibration.reset();
    if (!hadInkLimit) return kErrCloseNoInkLimit;
    if (!hadCalibration) return kErrCloseNoCalibration;
    return 0;
}

}  // namespace rasterprep
