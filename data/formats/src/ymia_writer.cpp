/*
 * Builds the improve file: the header with its text, version and second number, then the five
 * curves in array order.
 */
#include "file_bytes.h"

namespace qzdata {

Bytes ImproveFileBytes(const std::array<Curve256, 5>& curves) {
    namespace cf = rasterprep::colourfile;
    Bytes out;
    AppendRecord(out, MakeHeader(cf::kImproveText, cf::kImproveVersion, cf::kImproveSecond));
    AppendCurves(out, curves);
    return out;
}

}  // namespace qzdata
