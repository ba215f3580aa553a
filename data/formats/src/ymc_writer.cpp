/*
 * Builds a calibration file: the header carrying the caller's version, then each curve record in
 * the order given, with nothing between.
 */
#include "file_bytes.h"

namespace qzdata {

Bytes CalibrationFileBytes(std::int32_t version, std::span<const Curve256> curves) {
    namespace cf = rasterprep::colourfile;
    Bytes out;
    AppendRecord(out, MakeHeader(cf::kCalibrationText, version, cf::kCalibrationSecond));
    AppendCurves(out, curves);
    return out;
}

}  // namespace qzdata
