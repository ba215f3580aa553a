// The text files of the set: the gamma file and the ink curve files.
#include <string>
#include <vector>

#include "builders.h"

namespace qzdata {

// Line k holds the exponent 0.75 + 0.05 k for the balance k - 5: neutral (1.00)
// at balance 0.
Bytes BuildGamma() {
    std::vector<std::string> lines;
    for (int k = 0; k < 11; ++k) lines.push_back(GammaLine(k - 5, 75 + 5 * k));
    return GammaFileBytes(lines);
}

// Rows 0 to 3, each the straight ramp of 17 points from 0 to 100,
// point p = (100 p + 8) / 16.
Bytes BuildInkCurves() {
    std::vector<InkCurveRow> rows;
    for (int id = 0; id < 4; ++id) {
        InkCurveRow row;
        row.id = id;
        for (int p = 0; p <= 16; ++p) row.points.push_back((100 * p + 8) / 16);
        rows.push_back(row);
    }
    return InkCurveFileBytes(" ink curve: id, then 17 points from no ink to full ink", rows);
}

}  // namespace qzdata
