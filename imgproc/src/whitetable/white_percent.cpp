// The white percentage of a colour: a blend of the grey row and the hue rows
// of the table, by the colour's lightness, hue and saturation. Integer
// arithmetic throughout; each intermediate is kept to its low 8 bits.
#include "whitetable/white_table.h"

namespace rasterprep {

namespace {

constexpr int kSectorDegrees = 30;
constexpr int kSectors = 12;
constexpr int kHueOffset = 45;    // hues run 45 to 405: the usual hue plus 45 deg
constexpr int kDefaultSpan = 32;  // the span of a table with fewer than two columns

std::uint8_t Low8(int v) { return static_cast<std::uint8_t>(v); }

// The lightness segment of the table: the column `pos` below the lightness,
// the distance `t` above it and the width `span` of the segment to the next
// column. A lightness at or below the first breakpoint takes column 0 with
// t 0; one above the last extrapolates from the last two columns (t > span).
struct Segment {
    int pos = 0;
    int t = 0;
    int span = kDefaultSpan;
};

Segment FindSegment(const YMWhiteTable& table, int lightness) {
    const WhiteTableRow& breakpoints = table.rows[kWhiteRowBreakpoint];
    const int columns =
        table.columns < kWhiteTableMaxColumns ? table.columns : kWhiteTableMaxColumns;
    Segment s;
    for (int i = 0; i + 1 < columns; ++i) {
        const int b = breakpoints[static_cast<std::size_t>(i)];
        if (lightness <= b) break;
        s.pos = i;
        s.t = lightness - b;
        s.span = breakpoints[static_cast<std::size_t>(i + 1)] - b;
    }
    // Two columns with one breakpoint have no width to blend over: the colour
    // takes column pos, as it would with t 0.
    if (s.span == 0) {
        s.t = 0;
        s.span = 1;
    }
    return s;
}

// Row value blended along the lightness: (hi x t + lo x (span - t)) / span.
std::uint8_t AlongLightness(std::uint8_t lo, std::uint8_t hi, const Segment& s) {
    return Low8((hi * s.t + lo * (s.span - s.t)) / s.span);
}

}  // namespace

int WhiteTableHue(int r, int g, int b) {
    int h;
    if (r >= g) {
        if (b >= r) {
            h = 285 + 60 * (r - g) / (b - g);
        } else if (b <= g) {
            h = 45 + 60 * (g - b) / (r - b);
        } else {
            h = 405 + 60 * (g - b) / (r - g);
        }
    } else {
        if (b >= g) {
            h = 285 + 60 * (r - g) / (b - r);
        } else if (b <= r) {
            h = 165 + 60 * (b - r) / (g - b);
        } else {
            h = 165 + 60 * (b - r) / (g - r);
        }
    }
    if (h > 405) h -= 360;
    if (h < 45) h += 360;
    return h;
}

std::uint8_t ComputeWhitePercent(const YMWhiteTable& table, std::uint8_t red, std::uint8_t green,
                                 std::uint8_t blue) {
    const int r = red, g = green, b = blue;
    const bool grey = r == g && g == b;
    int lightness = r;
    int saturation = 0;
    int hue = kHueOffset;
    if (!grey) {
        const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
        const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
        saturation = mx - mn;
        lightness = (mx + mn) / 2;
        hue = WhiteTableHue(r, g, b);
    }
    const Segment s = FindSegment(table, lightness);
    const std::size_t pos = static_cast<std::size_t>(s.pos);

    // Hue part: the two neighbouring sector rows blended by the fraction phi
    // of the sector, at column pos and pos + 1, then along the lightness.
    // Sector 12 (hue 405, phi 0) is sector 0 again.
    int sector = (hue - kHueOffset) / kSectorDegrees;
    const int phi = (hue - kHueOffset) % kSectorDegrees;
    if (sector >= kSectors) sector = 0;
    const WhiteTableRow& here = table.rows[static_cast<std::size_t>(kWhiteRowSector0 + sector)];
    const WhiteTableRow& next = table.rows[static_cast<std::size_t>(kWhiteRowSector0 + sector + 1)];
    const std::uint8_t lo =
        Low8((here[pos] * (kSectorDegrees - phi) + next[pos] * phi) / kSectorDegrees);
    const std::uint8_t hi =
        Low8((here[pos + 1] * (kSectorDegrees - phi) + next[pos + 1] * phi) / kSectorDegrees);
    const std::uint8_t huePart = AlongLightness(lo, hi, s);

    const WhiteTableRow& greyRow = table.rows[kWhiteRowGrey];
    const std::uint8_t greyPart = AlongLightness(greyRow[pos], greyRow[pos + 1], s);

    // Saturation 0 takes the grey part alone, 255 the hue part alone.
    return Low8((huePart * saturation + greyPart * (255 - saturation)) / 255);
}

std::uint8_t YMWhitePercent(YMWhiteTable& table, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue) {
    if (!table.cache.Allocated()) return ComputeWhitePercent(table, red, green, blue);
    const std::uint32_t index = WhitePercentCache::IndexOf(red, green, blue);
    const int known = table.cache.Find(index);
    if (known >= 0) return static_cast<std::uint8_t>(known);
    const std::uint8_t percent = ComputeWhitePercent(table, red, green, blue);
    table.cache.Store(index, percent);
    return percent;
}

}  // namespace rasterprep
