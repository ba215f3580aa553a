// Raw input: a developer file of ready-separated lines printed at open in
// place of the bands.
#pragma once

#include <cstdint>

#include "imgproc/page_controls.h"
#include "lifecycle/process_record.h"

namespace rasterprep {

// True when the page is printed from a raw file: rawInput set and rawPath
// not empty.
bool IsRawInputPage(const YMPrintParam& print);

// Prints the raw file of the page through the engine and the first block's
// encoder, then marks the page as consumed. A raw width below 1, a file that
// cannot be opened, or a page without graphics blocks prints nothing.
// Returns 0, kErrRawNoEngine, kErrRawNoConverter, or a stage's code.
std::int32_t RunRawInput(ProcessRecord& record);

}  // namespace rasterprep
