// Copies between line records: a whole line, as the choke window moves lines
// in and out, and a range of plane lines into a record of that many planes.
#pragma once

#include <cstdint>

#include "lines/line_set.h"

namespace rasterprep {

// Copies `source` into `target`. The target takes the source's blank flag;
// a blank source copies nothing else. Otherwise both records must agree in
// width (wide), planes and samples, and every plane line is copied. 0, -225
// without a source, -228 for records of different shape (the target is then
// unchanged).
std::int32_t CopyLine(const LineRecord* source, LineRecord& target);

// Copies plane lines first .. first + target.planes - 1 of `source` into the
// plane lines of `target`, with the same blank rule as CopyLine. 0, -230
// without a source, -229 when the range does not lie inside the source or
// the records differ in width or samples (the target is then unchanged).
std::int32_t CopyPlaneRange(const LineRecord* source, std::int32_t first, LineRecord& target);

}  // namespace rasterprep
