/*
 * Runs the shared error-diffusion line walk with the fixed dot step. The spare argument is
 * ignored, and the state is dereferenced, so it must not be null.
 */
#include "halftone/from2_mirelda.h"

#include "halftone/errdiff_line.h"

namespace rasterprep {

void WriteErrdiff_From2_Mirelda_InFF00(ErrdiffState* state, const std::uint16_t* const* inputLines,
                                       std::uint8_t* const* outputLines, std::int32_t width,
                                       std::int32_t /*spare*/, std::int32_t first,
                                       std::int32_t last) {
    WriteErrdiffLine<MireldaDotStep>(*state, inputLines, outputLines, width, first, last);
}

}  // namespace rasterprep
