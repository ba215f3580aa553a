// The two records as a qzraster settings file: one "key = value" line for
// every field qzraster knows, written so that qzraster reads back the same
// bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "imgproc/rasterprep.h"

namespace qzrecords {

struct TransferHeader {
    std::int32_t resolutionCode = 0;
    std::int32_t platenIndex = 0;
};

// The settings text; `error` names a field that cannot be written (a path
// holding a line break) and the text is then empty.
std::string WriteSettings(const YMJobParam& job, const YMPrintParam& print,
                          const std::optional<TransferHeader>& transfer, std::string& error);

}  // namespace qzrecords
