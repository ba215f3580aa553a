// The white tables: nine columns over the lightness range. The percentage
// rises from 40 at black to 100 at mid-grey; above it higher levels add more
// white, up to 24 % more at level 9 (and less below level 5). Hues scale it
// by a fixed factor per sector; the HR tables take 95 % of it, the HR eco
// tables 80 %.
#include <algorithm>
#include <array>

#include "builders.h"

namespace qzdata {

namespace {

constexpr std::array<int, 9> kBreakpoints = {0, 32, 64, 96, 128, 160, 192, 224, 255};
constexpr std::array<int, 12> kHueFactor = {100, 104, 110, 106, 98, 94, 92, 90, 86, 88, 94, 98};

// Integer arithmetic, left to right, truncating toward zero.
int Base(int level, int b) {
    const int f = b < 128 ? 100 : 100 + (level - 5) * 6 * (b - 128) / 127;
    return (40 + 60 * std::min(b, 128) / 128) * f / 100;
}

int AtMost255(int v) { return std::min(v, 255); }

// The variant's white against the plain table's, in percent.
int VariantPercent(WhiteTableVariant variant) {
    switch (variant) {
        case WhiteTableVariant::Plain:
            return 100;
        case WhiteTableVariant::Hr:
            return 95;
        case WhiteTableVariant::HrEco:
            return 80;
    }
    return 100;
}

}  // namespace

Bytes BuildWhiteTable(WhiteTableVariant variant, int level) {
    const int e = VariantPercent(variant);
    std::vector<WhiteTableColumn> columns;
    for (int b : kBreakpoints) {
        const int base = Base(level, b);
        WhiteTableColumn column{};
        column[0] = b;
        column[1] = AtMost255(base * e / 100);
        for (std::size_t s = 0; s < kHueFactor.size(); ++s) {
            column[2 + s] = AtMost255(base * kHueFactor[s] / 100 * e / 100);
        }
        columns.push_back(column);
    }
    return WhiteTableFileBytes(columns);
}

}  // namespace qzdata
