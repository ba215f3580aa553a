// Which colour data files a job uses: the calibration, lookup-table and
// AutoSetting file names chosen from the job's inks, resolution and options,
// and the paths made of them in the driver directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imgproc/rasterprep.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

// The Improve file is the same for every job.
inline constexpr std::string_view kImproveFileName = "QZK8nN.ymia";

// The choices that pick a file, taken from the two records.
struct FileSelectionInputs {
    bool white = false;       // white ink is printed
    std::int32_t code = 0;    // ink-set code 1, 2 or 3
    bool hr = false;          // x mode 3
    std::int32_t yMode = 0;   // 0 gives HR06, 4 gives HR09, others HR
    bool fl = false;          // extra ink kind 2
    bool sp = false;          // extra ink kind 1 or 4
    bool off = false;         // blackOff set, or ink-set code 3
    bool roll = false;
    bool natural = false;
    bool nonBleed = false;
};

FileSelectionInputs SelectionInputsOf(const YMPrintParam& print, const YMJobParam& job);

// File names, tried row by row from the top of each table. The first two
// tables cover every combination, so a name is always found.
std::string_view CalibrationFileName(const FileSelectionInputs& in);
std::string_view LutFileName(const FileSelectionInputs& in);
std::string_view AutoSettingFileName(const FileSelectionInputs& in);

// The size of the print record's path fields.
inline constexpr std::size_t kPathFieldSize = sizeof(YMPrintParam::calibrationPath);
static_assert(kPathFieldSize == sizeof(YMPrintParam::lutPath) &&
              kPathFieldSize == sizeof(YMPrintParam::improvePath));

// True when `directory` + `name` and the terminating zero fit a path field.
bool FitsPathField(std::string_view directory, std::string_view name);

// `directory` + `name` into a path field, the rest of the field zeroed.
// 0, or kErrAutoSettingOpen, with the field unchanged, when it does not fit.
std::int32_t WritePathField(char (&field)[kPathFieldSize], std::string_view directory,
                            std::string_view name);

// Write `directory` + the chosen name into print.calibrationPath /
// print.lutPath. 0, or kErrAutoSettingOpen (nothing written) when the path
// would not fit its field. A null directory counts as empty.
std::int32_t YMSelectCalibrationFile(const char* directory, YMPrintParam& print,
                                     const YMJobParam& job);
std::int32_t YMSelectLutFile(const char* directory, YMPrintParam& print, const YMJobParam& job);

}  // namespace rasterprep
