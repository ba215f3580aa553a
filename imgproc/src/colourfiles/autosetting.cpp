#include "colourfiles/autosetting.h"

#include <limits>
#include <string>
#include <string_view>

#include "colourfiles/autosetting_file.h"
#include "colourfiles/file_selection.h"
#include "envhelpers/envhelpers.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

constexpr std::int32_t kHalftoneBh13Switch = 5;
constexpr std::int32_t kHalftoneFrom2Variable = 6;

// (10 - step) x base / 10, truncating toward zero; the product is formed in
// 64 bits and held within int32, so no step or base can wrap it.
std::int32_t StepInkLimit(std::int32_t base, std::int32_t step) {
    const long long value = (10LL - step) * base / 10;
    constexpr long long kMin = std::numeric_limits<std::int32_t>::min();
    constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < kMin ? kMin : value > kMax ? kMax : value);
}

}  // namespace

std::int32_t YMApplyAutoSetting(YMPrintParam& print, const YMJobParam& job) {
    if (print.autoSetting == 0) return 0;

    const std::string directory = envhelpers::GetDriverDirA();
    const FileSelectionInputs in = SelectionInputsOf(print, job);
    const std::string_view lutName = LutFileName(in);
    const std::string_view calibrationName = CalibrationFileName(in);
    if (!FitsPathField(directory, kImproveFileName) || !FitsPathField(directory, lutName) ||
        !FitsPathField(directory, calibrationName)) {
        return kErrAutoSettingOpen;
    }

    print.halftoneType = job.withRoll != 0 ? kHalftoneBh13Switch : kHalftoneFrom2Variable;
    print.reserved988 = 0;
    WritePathField(print.improvePath, directory, kImproveFileName);
    YMSelectLutFile(directory.c_str(), print, job);
    YMSelectCalibrationFile(directory.c_str(), print, job);

    colourfile::AutoSettingFile file{};
    const std::int32_t rc =
        ReadAutoSettingFile(directory + std::string(AutoSettingFileName(in)), file);
    if (rc != 0) return rc;

    if (print.inkType == 1) {
        print.inkLimit = file.fixedPairInkLimit;
        print.inkLimitCurve = file.fixedPairCurve;
        return 0;
    }
    const std::int32_t step = print.inkVolumeStep;
    print.inkLimit = StepInkLimit(file.baseInkLimit, step);
    if (step >= 0 && step < colourfile::kInkVolumeSteps) {
        print.inkLimitCurve = file.stepCurves[step];
    }
    return 0;
}

}  // namespace rasterprep
