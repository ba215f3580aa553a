// The production page preview behind the stage table.
#pragma once

#include <cstdint>
#include <memory>

#include "imgproc/rasterprep.h"
#include "stages/preview.h"

namespace rasterprep {

// A preview of the page. One whose record cannot be made still comes back:
// it samples nothing and encodes an empty image, so the page goes on with an
// empty preview payload. Null (with `error` 0: out of memory) only when not
// even that can be made.
std::unique_ptr<Preview> MakeProductionPreview(const YMJobParam& job, const YMPrintParam& print,
                                               std::int32_t bandWidth, std::int32_t& error);

}  // namespace rasterprep
