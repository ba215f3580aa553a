// Writing the sample design: binary PPM at full size, or 8-bit RGB PNG
// reduced by a whole factor. Both stream row by row; neither holds the image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "sample/sample_design.h"

namespace qzsample {

// P6, maxval 255. "" or what went wrong.
std::string WritePpm(const SampleDesign& design, std::FILE* out);

// Each output pixel is the rounded mean of a scale x scale block (partial
// blocks at the right and bottom edges average what they cover), so the PNG
// is ceil(width / scale) x ceil(height / scale). scale >= 1.
std::string WritePng(const SampleDesign& design, std::int32_t scale, std::FILE* out);

}  // namespace qzsample
