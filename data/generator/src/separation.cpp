// Lookup tables: a simple separation of each grid colour into ink amounts.
//
// From the grid colour (R, G, B): c = 255 - R, m = 255 - G, y = 255 - B and
// the grey part g = min(c, m, y). Then, in order:
//   NATURAL tables pull each colour ink 1/8 of the way toward g;
//   CO and CMYK tables add black from g = 64 on, rising to full at g = 255
//     as (g - 64)^2 / 191^2, and take half the black out of c, m and y;
//   CMY tables print the grey part with the background, so no black and
//     g comes out of c, m and y;
//   special-ink (SP) tables move part of the red (o) and green (q) excess
//     into the two extra inks; FL tables the magenta (p) and yellow (q)
//     excess;
//   NONBLEED tables print every ink at 7/8.
// Channels in plane order black, yellow, cyan, magenta, [extra 1, extra 2],
// each x 16 onto the 0..4080 scale, then white: 4080 - 8 k under CMYK, the
// lightness 16 (255 - g) under CMY, always full for DTF.
#include <algorithm>
#include <vector>

#include "builders.h"
#include "imgproc/colour_file_layout.h"

namespace qzdata {

namespace {

struct Inks {
    int k = 0, y = 0, c = 0, m = 0, e1 = 0, e2 = 0;
};

// The input byte of grid point p on an axis: 16 p, and 255 for the last.
constexpr int GridCoordinate(int p) { return p < 16 ? 16 * p : 255; }

Inks Separate(const LutSpec& def, int r, int g8, int b, int& grey) {
    int c = 255 - r, m = 255 - g8, y = 255 - b;
    const int g = std::min({c, m, y});
    grey = g;
    if (def.natural) {
        c -= (c - g) / 8;
        m -= (m - g) / 8;
        y -= (y - g) / 8;
    }
    int k = 0;
    if (def.black == BlackRule::Curve) {
        k = g <= 64 ? 0 : (g - 64) * (g - 64) * 255 / 36481;
        c -= k / 2;
        m -= k / 2;
        y -= k / 2;
    } else {
        c -= g;
        m -= g;
        y -= g;
    }
    int e1 = 0, e2 = 0;
    if (def.extra == ExtraRule::Sp) {
        const int o = std::max(0, std::min(m, y) - c) / 2;
        const int q = std::max(0, std::min(c, y) - m) / 2;
        m -= o / 2;
        y -= o / 2 + q / 2;
        c -= q / 2;
        e1 = o;
        e2 = q;
    } else if (def.extra == ExtraRule::Fl) {
        const int p = std::max(0, m - std::max(c, y)) / 2;
        const int q = std::max(0, y - std::max(c, m)) / 2;
        m -= p / 2;
        y -= q / 2;
        e1 = p;
        e2 = q;
    }
    if (def.nonBleed) {
        for (int* ink : {&k, &y, &c, &m, &e1, &e2}) *ink = *ink * 7 / 8;
    }
    return {k, y, c, m, e1, e2};
}

}  // namespace

int LutChannels(const LutSpec& def) {
    return 4 + (def.extra != ExtraRule::None ? 2 : 0) + (def.white != WhiteRule::None ? 1 : 0);
}

Bytes BuildLut(const LutSpec& def) {
    const int n = LutChannels(def);
    std::vector<std::uint16_t> grid;
    grid.reserve(static_cast<std::size_t>(n) * rasterprep::colourfile::kGridPoints);
    for (int pr = 0; pr < 17; ++pr) {
        for (int pg = 0; pg < 17; ++pg) {
            for (int pb = 0; pb < 17; ++pb) {
                int grey = 0;
                const Inks inks = Separate(def, GridCoordinate(pr), GridCoordinate(pg),
                                           GridCoordinate(pb), grey);
                auto put = [&grid](int v) { grid.push_back(static_cast<std::uint16_t>(v)); };
                put(16 * inks.k);
                put(16 * inks.y);
                put(16 * inks.c);
                put(16 * inks.m);
                if (def.extra != ExtraRule::None) {
                    put(16 * inks.e1);
                    put(16 * inks.e2);
                }
                switch (def.white) {
                    case WhiteRule::None: break;
                    case WhiteRule::Cmyk: put(4080 - 8 * inks.k); break;
                    case WhiteRule::Cmy: put(16 * (255 - grey)); break;
                    case WhiteRule::Dtf: put(4080); break;
                }
            }
        }
    }
    return LutFileBytes(def.kind, grid);
}

}  // namespace qzdata
