#include "colourfiles/gamma_file.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "colourfiles/c_number.h"
#include "colourfiles/data_file.h"
#include "colourfiles/text_line_reader.h"
#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

constexpr std::size_t kLineRoom = 31;

bool InRange(double v) {
    const double magnitude = std::fabs(v);
    return magnitude >= 0.1 && magnitude <= 10.0;  // false for NaN
}

bool OnlyBlanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
}

// The exponent of one line, or nothing for a malformed line.
bool ParseGammaLine(std::string_view line, double& exponent) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    const std::string_view rest = line.substr(comma + 1);
    std::size_t used = 0;
    const double g = colourfile::ParseCDouble(rest, &used);
    // The second number starts one character after the exponent ends. Past
    // the end of the line there is nothing to read, and blanks alone are
    // nothing either: the exponent is checked a second time.
    double second = g;
    if (used + 1 < rest.size()) {
        const std::string_view tail = rest.substr(used + 1);
        if (!OnlyBlanks(tail)) second = colourfile::ParseCDouble(tail);
    }
    // A negative exponent would bend the curve past its last entry.
    if (!InRange(g) || !InRange(second) || g < 0.0) return false;
    exponent = g;
    return true;
}

}  // namespace

std::int32_t ReadGammaFile(std::string_view path, GammaTable& out) {
    colourfile::UniqueFile file = colourfile::OpenForReading(path);
    if (!file) return kErrCalibrationOpen;
    colourfile::TextLineReader reader(file.get(), kLineRoom);
    std::string line;
    for (double& exponent : out) {
        if (!reader.Next(line) || !ParseGammaLine(line, exponent)) return kErrCalibrationContent;
    }
    return 0;
}

int GammaLineOfBalance(int balance) { return std::clamp(balance, -5, 5) + 5; }

}  // namespace rasterprep
