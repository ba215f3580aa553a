// The settings behind the image library's failure codes: a refusal names the
// keys to look at rather than a bare number.
#include <algorithm>
#include <iterator>

#include "hostcommon/settings.h"
#include "imgproc/rasterprep_codes.h"

namespace hostcommon {
namespace {

struct CodeSettings {
    std::int32_t code;
    const char* words;
};

using namespace rasterprep;

constexpr CodeSettings kCodeSettings[] = {
    {kErrSetUpIncomplete,
     "the print mode of job.inkSelect, print.white.whiteUsed and job.whiteBlocks has no graphics block, "
     "and such a page is only printed at print.outputTarget 1"},
    {kErrNoPrintMode,
     "no print mode reaches print.white.maxWhite at print.resolution.yMode and print.white.passMode, with "
     "job.whiteBlocks, print.twoLayerWhite, print.whiteColorPause and job.inkSelect as they are"},
    {kErrCalibrationOpen, "the file print.calibrationPath names, or its gamma file, cannot be opened"},
    {kErrCalibrationHeader, "the file print.calibrationPath names is not a calibration file"},
    {kErrCalibrationContent,
     "the file print.calibrationPath names holds fewer curves than the inks of job.extraInk and "
     "print.white.whiteUsed take, or its gamma file is bad"},
    {kErrInkLimitRange,
     "print.inkLimit is above 400 or print.inkLimitCurve outside 1 to 1000 (print.autoSetting 1 fills both)"},
    {kErrHalftoneCreate, "print.halftoneType names no halftone"},
    {kErrEncoderLineTooLarge,
     "the image is wider than a line takes at print.resolution.xMode, job.extraInk and print.halftoneType "
     "(which print.autoSetting 1 makes 6, or 5 with job.withRoll)"},
    {kErrInkCurveOpen, "the ink curve file for job.finishingFluid cannot be opened"},
    {kErrInkCurveRow, "the ink curve file has no row for job.finishingFluid"},
    {kErrHeadMoveMode, "job.headMoveMode is neither 0 nor 1"},
    {kErrJobName, "job.jobName is longer than 128 bytes"},
    {kErrPlatenName, "job.platen.name is longer than 32 bytes"},
    {kErrStreamMode, "job.streamMode is neither 0 nor 1"},
    {kErrCompression, "job.compression is not 0, 1 or 2"},
    {kErrImproveOpen, "the file print.improvePath names (for print.contrast) cannot be opened"},
    {kErrImproveHeader, "the file print.improvePath names (for print.contrast) is not an Improve file"},
    {kErrImproveCurve, "the file print.improvePath names (for print.contrast) is cut short"},
    {kErrAutoSettingFile, "the automatic setting's file (print.autoSetting) is not one"},
    {kErrAutoSettingOpen, "the automatic setting's file (print.autoSetting) cannot be opened"},
    {kErrWhiteTableNone,
     "white ink (print.white.whiteUsed) on a page planned without white levels (job.whiteBlocks 0)"},
    {kErrWhiteTableOpen, "no white table for print.white.highlight at print.resolution"},
    {kErrLutOpen, "the file print.lutPath names cannot be opened"},
    {kErrLutShort, "the file print.lutPath names is cut short"},
    {kErrLutHeader, "the file print.lutPath names is not a lookup table"},
    {kErrLutSaturation, "print.saturation is outside 0 to 40"},
    {kErrChromaOpen, "the Chroma file for print.saturation cannot be opened"},
    {kErrChromaHeader, "the Chroma file for print.saturation is not one"},
    {kErrChromaCurve, "the Chroma file for print.saturation is cut short"},
    {kErrBrightness, "print.brightness is outside 1 to 40"},
    {kErrTransferOpen, "the transfer file print.transferPath names cannot be opened (print.transferMode 2)"},
    {kErrTransferHeader, "the file print.transferPath names is not a transfer file (print.transferMode 2)"},
    {kErrTransferWidth, "the image is not as wide as the transfer file print.transferPath names"},
    {kErrTransferWriterMake, "a transfer file (print.transferMode 1) takes no line of the image's width"},
};

}  // namespace

std::string SettingsBehindCode(std::int32_t code) {
    const auto* found = std::find_if(std::begin(kCodeSettings), std::end(kCodeSettings),
                                     [code](const CodeSettings& c) { return c.code == code; });
    return found == std::end(kCodeSettings) ? std::string() : found->words;
}

}  // namespace hostcommon
