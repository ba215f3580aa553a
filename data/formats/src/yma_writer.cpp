/*
 * Fills the fixed-layout auto-setting record from the given values and returns it as one block of
 * bytes, so the output is always exactly one record long.
 */
#include "file_bytes.h"

namespace qzdata {

Bytes AutoSettingFileBytes(const AutoSettingValues& values) {
    rasterprep::colourfile::AutoSettingFile file{};
    // The field is zeroed first, so any bytes after the fixed text stay zero.
    SetHeaderText(file.text, rasterprep::colourfile::kAutoSettingText);
    file.version = values.version;
    file.baseInkLimit = values.baseInkLimit;
    file.fixedPairInkLimit = values.fixedPairInkLimit;
    file.fixedPairCurve = values.fixedPairCurve;
    for (std::size_t i = 0; i < values.stepCurves.size(); ++i) {
        file.stepCurves[i] = values.stepCurves[i];
    }
    Bytes out;
    AppendRecord(out, file);
    return out;
}

}  // namespace qzdata
