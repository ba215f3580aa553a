/*
 * Builds the chroma file: a header with the chroma text and version and a zero second number, then
 * the four curves in order.
 */
#include "file_bytes.h"

namespace qzdata {

Bytes ChromaFileBytes(const std::array<Curve256, 4>& curves) {
    namespace cf = rasterprep::colourfile;
    Bytes out;
    AppendRecord(out, MakeHeader(cf::kChromaText, cf::kChromaVersion, 0));
    AppendCurves(out, curves);
    return out;
}

}  // namespace qzdata
