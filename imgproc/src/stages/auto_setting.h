// Seam: the AutoSetting step. At open, on the page's own copies, it fills the
// colour-file paths, halftoneType, inkLimit, inkLimitCurve and reserved988 of
// the print record. Returns 0, or -521 / -522.
#pragma once

#include <cstdint>
#include <functional>

#include "imgproc/rasterprep.h"

namespace rasterprep {

using AutoSettingStep = std::function<std::int32_t(YMPrintParam& print, const YMJobParam& job)>;

}  // namespace rasterprep
