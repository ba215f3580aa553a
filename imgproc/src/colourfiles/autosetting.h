// The AutoSetting step of a job's open: colour-file paths, halftone type and
// ink limit chosen for the job.
#pragma once

#include <cstdint>

#include "imgproc/rasterprep.h"

namespace rasterprep {

// Runs on the open's own copy of the print record. Does nothing and returns
// 0 when print.autoSetting is 0. Otherwise, with the driver directory:
//   - halftoneType 5 for roll jobs, else 6; reserved988 0;
//   - improvePath, lutPath and calibrationPath: the directory + the chosen
//     names (all three are checked to fit before any field is written);
//   - inkLimit and inkLimitCurve from the AutoSetting file: the fixed pair
//     when inkType is 1, else (10 - inkVolumeStep) x base / 10 and, for the
//     steps 0 to 9, that step's curve value.
// 0, or kErrAutoSettingOpen (file missing, or a path longer than its field)
// or kErrAutoSettingFile (malformed file).
std::int32_t YMApplyAutoSetting(YMPrintParam& print, const YMJobParam& job);

}  // namespace rasterprep
