/*
 * Window-free geometry and small rules for the viewer's main window. LayoutRows walks the row
 * table and stacks visible rows by scaled steps, PreviewRect fits the platen into the client area,
 * and PlaceViewControls, PlaceAxisLabels and LayerControlsOrigin place controls around that
 * rectangle. A View carries image size, zoom and scroll positions; PageWidth, PageHeight, MaxHpos
 * and MaxVpos derive from it and feed Zoomed, Scrolled, Dragged, PlatenCentre, SourceRect and the
 * axis texts. Pixel constants pass through Scaled, each product truncated on its own. The
 * extension helpers map file names to print-file status and send types.
 */
#include "viewgeom.h"

#include <algorithm>
#include <cmath>

#include "platform/number_text.h"

namespace jobview::geom {
namespace {

// Rows in layout order; LayoutRows keeps this order, so each moved row's top depends on every
// visible moved row before it.
constexpr RowRecord kRows[] = {
    {4004, 0, 3}, {4005, 1, 3}, {4006, 0, 3}, {4007, 1, 0}, {4008, 0, 0}, {4009, 2, 3},
    {4010, 3, 3}, {4011, 0, 3}, {4075, 1, 3}, {4076, 0, 3}, {4012, 1, 3}, {4013, 0, 3},
    {4014, 2, 3}, {4077, 3, 3}, {4078, 0, 3}, {4015, 1, 3}, {4016, 0, 3}, {4079, 1, 1},
    {4080, 0, 1}, {4017, 1, 1}, {4018, 0, 1}, {4019, 1, 1}, {4020, 0, 1}, {4081, 1, 1},
    {4082, 0, 1}, {4021, 1, 1}, {4022, 0, 1}, {4023, 1, 1}, {4024, 0, 1}, {4083, 1, 1},
    {4084, 0, 1}, {4025, 1, 2}, {4026, 0, 2}, {4027, 1, 2}, {4028, 0, 2}, {4029, 1, 1},
    {4030, 0, 1}, {4031, 1, 0}, {4032, 0, 0}, {4033, 1, 3}, {4034, 0, 3}, {4035, 5, 3},
    {4036, 6, 3}, {4037, 3, 3}, {4038, 0, 3}, {4039, 1, 1}, {4040, 0, 1}, {4085, 1, 3},
    {4086, 0, 3}, {4041, 1, 3}, {4042, 0, 3}, {4043, 2, 3}, {4044, 3, 3}, {4045, 4, 3},
    {2, 0, 3},    {4061, -1, 3}, {4062, -1, 3}, {4063, -1, 1}, {4068, -1, 0}, {4064, -1, 1},
    {4065, -1, 1}, {4066, -1, 1},
};

// Steps in pixels by kind 0 to 6.
constexpr std::array<int, 7> kColourSteps = {0, 30, 25, 14, 34, 30, 37};
// Used in place of kColourSteps when the file has white rows (colour mode 2 or 3); both are
// indexed by a record's kind.
constexpr std::array<int, 7> kWhiteSteps = {0, 20, 20, 7, 34, 19, 34};

bool HasWhiteRows(int colourMode) { return colourMode == 2 || colourMode == 3; }

// Assumes lo <= hi; when they cross, lo is returned.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

std::string OneDecimal(double v) { return qz::FixedText(v, 1); }

}  // namespace

// Truncates toward zero: v 45 at s 1.25 gives 56, not 56.25.
int Scaled(int v, float s) { return static_cast<int>(static_cast<float>(v) * s); }

std::span<const RowRecord> RowTable() { return kRows; }

std::vector<RowPlacement> LayoutRows(int firstTop, int colourMode, float s) {
    const bool white = HasWhiteRows(colourMode);
    // White files test visibility value 1 and all others value 2; colour mode 0, with no file,
    // uses value 2 as well.
    const int bit = white ? 1 : 2;
    const auto& steps = white ? kWhiteSteps : kColourSteps;
    std::vector<RowPlacement> out;
    out.reserve(std::size(kRows));
    int previousTop = firstTop;
    for (const RowRecord& r : kRows) {
        // A hidden row gets no top and does not advance previousTop.
        if ((r.visibility & bit) == 0) {
            out.push_back({r.id, false, std::nullopt});
            continue;
        }
        // Kind -1 rows show but keep their place, leaving previousTop unchanged too.
        if (r.kind < 0) {
            out.push_back({r.id, true, std::nullopt});
            continue;
        }
        // Each step is scaled and truncated on its own before it is added.
        previousTop += Scaled(steps[static_cast<std::size_t>(r.kind)], s);
        // For example, firstTop 100 at s 1.5 with colour steps: a kind-1 row adds 45 to reach 145,
        // then a kind-3 row adds 21 to reach 166.
        out.push_back({r.id, true, previousTop});
    }
    return out;
}

bool ShowLayerChoice(bool loaded, int layerCount, std::uint8_t inkConfiguration) {
    // Only the low nibble of the ink configuration is tested; a loaded single-layer file with that
    // nibble zero hides the choice.
    return loaded && (layerCount > 1 || (inkConfiguration & 0x0F) != 0);
}

Rect PreviewRect(bool loaded, const Rect& anchor, const Rect& client, double platenWidth,
                 double platenHeight, float s) {
    // A 1 x 1 rectangle makes PlaceViewControls return none.
    if (!loaded) return {0, 0, 1, 1};
    Rect r{anchor.right + Scaled(45, s), client.top + Scaled(40, s), client.right - Scaled(35, s),
           client.bottom - Scaled(125, s)};
    // Move the area so its top lines up with the anchor's.
    const int shift = anchor.top - r.top;
    // Both edges move by the same shift, so the height is kept.
    r.top += shift;
    r.bottom += shift;
    // Pixels per inch: the platen fits both ways, never counting it smaller
    // than 16 x 18 inches; the excess uses the real size, so the picture is
    // centred across and sits at the top.
    const double w = r.width();
    const double h = r.height();
    const double scale = std::min(w / std::max(platenWidth, 16.0), h / std::max(platenHeight, 18.0));
    // For example, w 800, h 900 and a 20 x 24 platen give scale min(40, 37.5) = 37.5; xm = 800 -
    // 750 = 50, so 25 comes off each side, and ym = 0.
    const double xm = w - scale * platenWidth;
    const double ym = h - scale * platenHeight;
    r.left += static_cast<int>(xm / 2);
    r.right -= static_cast<int>(xm / 2);
    // All vertical excess comes off the bottom, so the picture stays at the top.
    r.bottom -= static_cast<int>(ym);
    // Odd sizes, so the centre falls on a pixel.
    if (r.width() % 2 == 0) ++r.right;
    if (r.height() % 2 == 0) ++r.bottom;
    return r;
}

std::optional<ViewControls> PlaceViewControls(const Rect& p, float s, int vScrollWidth, int hScrollHeight) {
    if (p.width() <= 10 || p.height() <= 10) return std::nullopt;
    ViewControls c;
    // The bars sit just outside the preview: the horizontal one under its bottom edge, the
    // vertical one right of its right edge.
    c.horizontalBar = {p.left, p.bottom, p.right, p.bottom + hScrollHeight};
    c.verticalBar = {p.right, p.top, p.right + vScrollWidth, p.bottom};
    c.trackbar = {p.left, p.bottom + Scaled(20, s), p.right, p.bottom + Scaled(50, s)};
    const int top = p.bottom + Scaled(30, s);
    const int bottom = p.bottom + Scaled(50, s);
    c.zoomMinLabel = {(p.left - 1) - Scaled(37, s), top, p.left - 1, bottom};
    c.zoomMaxLabel = {p.right + 1, top, (p.right + 1) + Scaled(37, s), bottom};
    return c;
}

Point LayerControlsOrigin(float s, int clientRight, int axisLabelTopLeft, int separatorTop, int previewBottom) {
    // x is the axis label's left plus 4 x s, kept between 350 x s and clientRight - 350 x s; when
    // those bounds cross, 350 x s wins.
    const int x = std::max(Scaled(350, s), std::min(clientRight - Scaled(350, s), axisLabelTopLeft + Scaled(4, s)));
    // y takes the larger of 4 x s under the separator and 60 x s under the preview.
    const int y = std::max(separatorTop + Scaled(4, s), previewBottom + Scaled(60, s));
    return {x, y};
}

// Zoom 200 on an 1800-pixel image shows 900 pixels; a zoom of 0 or below shows the whole image
// instead of dividing by it.
int PageWidth(const View& v) { return v.zoom > 0 ? v.imageWidth * 100 / v.zoom : v.imageWidth; }
int PageHeight(const View& v) { return v.zoom > 0 ? v.imageHeight * 100 / v.zoom : v.imageHeight; }
// Zero at zoom 100 or less, where the whole image fits.
int MaxHpos(const View& v) { return std::max(0, v.imageWidth - PageWidth(v)); }
int MaxVpos(const View& v) { return std::max(0, v.imageHeight - PageHeight(v)); }

Point PlatenCentre(const Rect& p, const View& v) {
    // An empty image gives the preview's top-left corner, avoiding a division by zero.
    if (v.imageWidth <= 0 || v.imageHeight <= 0) return {p.left, p.top};
    // cx0 = left + ((Wp / 2 - hpos) x width x zoom / 100) / Wp, and
    // cy0 = top + (zoom x height x (Hp / 2 - vpos) / 100) / Hp: the products
    // reach 1800 x 2000 x 600 on large screens, past 32 bits.
    const std::int64_t dx = (std::int64_t{v.imageWidth / 2 - v.hpos} * p.width() * v.zoom / 100) / v.imageWidth;
    const std::int64_t dy = (std::int64_t{v.zoom} * p.height() * (v.imageHeight / 2 - v.vpos) / 100) / v.imageHeight;
    return {static_cast<int>(p.left + dx), static_cast<int>(p.top + dy)};
}

Rect SourceRect(const View& v) {
    return {v.hpos, v.vpos, v.hpos + PageWidth(v), v.vpos + PageHeight(v)};
}

View Zoomed(const View& v, int trackbarPosition) {
    // The middle is taken under the old zoom, before out.zoom changes.
    const int centreX = v.hpos + PageWidth(v) / 2;
    const int centreY = v.vpos + PageHeight(v) / 2;
    View out = v;
    // Trackbar positions 0 to 10 give 100 to 600 percent.
    out.zoom = (trackbarPosition + 2) * 50;
    // For example, Wp 1000 going from zoom 100 to 200 with hpos 0: the middle is 500, the new page
    // 500, so hpos becomes 250, within 0..500.
    out.hpos = Clamp(centreX - PageWidth(out) / 2, 0, MaxHpos(out));
    out.vpos = Clamp(centreY - PageHeight(out) / 2, 0, MaxVpos(out));
    return out;
}

int Scrolled(int code, int pos, int min, int max, int page, int track) {
    switch (code) {
        // Line steps are a sixteenth of the page, so a page below 16 moves nothing.
        case kLineUp: pos = std::max(min, pos - page / 16); break;
        case kLineDown: pos = std::min(max, pos + page / 16); break;
        case kPageUp: pos = std::max(min, pos - page); break;
        // Page down is left unbounded here; the final clamp limits it.
        case kPageDown: pos = pos + page; break;
        case kThumbPosition:
        case kThumbTrack: pos = track; break;
        // kTop, kBottom, kEndScroll and unknown codes leave the position as it was.
        default: break;
    }
    // For example, min 0, max 999 and page 500 give highest 500; a page of 0 counts as 1, and
    // highest never drops below min.
    const int highest = std::max(min, max - std::max(page, 1) + 1);
    return Clamp(pos, min, highest);
}

View Dragged(const View& start, const Rect& p, Point from, Point to) {
    View out = start;
    // Without a zoom, or with an empty preview, the view comes back unchanged.
    if (start.zoom <= 0 || p.width() <= 0 || p.height() <= 0) return out;
    // start + ((start x - x) x Wp x 100 / zoom) / width, in 64 bits.
    const std::int64_t dh = (std::int64_t{from.x - to.x} * start.imageWidth * 100 / start.zoom) / p.width();
    const std::int64_t dv = (std::int64_t{from.y - to.y} * start.imageHeight * 100 / start.zoom) / p.height();
    // The start view's limits apply, since a drag changes neither zoom nor image size.
    out.hpos = static_cast<int>(std::clamp<std::int64_t>(start.hpos + dh, 0, MaxHpos(start)));
    out.vpos = static_cast<int>(std::clamp<std::int64_t>(start.vpos + dv, 0, MaxVpos(start)));
    return out;
}

std::vector<Tick> RulerTicks(int centre, int first, int end, int extent, double size, int zoom) {
    std::vector<Tick> ticks;
    if (size <= 0) return ticks;
    // For example, size 17.5 gives half 8, so ticks for inches -8 to 8 are tried.
    const int half = static_cast<int>(size / 2);
    for (int i = -half; i <= half; ++i) {
        // i x extent is an integer product, then divided by the double size, so the offset is
        // truncated only once, at the end.
        const int at = centre + static_cast<int>(i * extent / size * zoom / 100);
        if (at < first || at >= end) continue;
        ticks.push_back({at, (i == 0 || i == half || i == -half) ? 10 : 5});
    }
    return ticks;
}

AxisTexts AxisLabelTexts(const View& v, double pW, double pH) {
    AxisTexts t;
    // Without an image size, all four texts stay empty.
    if (v.imageWidth <= 0 || v.imageHeight <= 0) return t;
    const double wp = v.imageWidth;
    const double hp = v.imageHeight;
    // Values are in platen units from the platen centre: pW 16, Wp 1600 and hpos 400 give 4 - 8 =
    // -4.0.
    t.left = OneDecimal(pW * v.hpos / wp - pW / 2);
    t.right = OneDecimal((PageWidth(v) + v.hpos) * pW / wp - pW / 2);
    t.top = OneDecimal(pH * v.vpos / hp - pH / 2);
    t.bottom = OneDecimal((PageHeight(v) + v.vpos) * pH / hp - pH / 2);
    return t;
}

AxisLabelPlaces PlaceAxisLabels(const Rect& p, Point centre, float s, Size h, Size v) {
    AxisLabelPlaces out;
    const int hy = p.top - Scaled(12, s) - h.cy;
    out.left = {p.left - h.cx / 2, hy};
    out.right = {p.right - h.cx / 2, hy};
    out.centreX = {centre.x - h.cx / 2, hy};
    if (centre.x < p.left || centre.x > p.right) out.centreX = {-h.cx, -h.cy};
    const int vx = p.left - Scaled(12, s) - v.cx;
    out.top = {vx, p.top - v.cy / 2};
    out.bottom = {vx, p.bottom - v.cy / 2};
    out.centreY = {vx, centre.y - v.cy / 2};
    if (centre.y < p.top || centre.y > p.bottom) out.centreY = {-v.cx, -v.cy};
    return out;
}

DetailPlaces PlaceDetailControls(int cx, int cy, float s) {
    DetailPlaces d;
    const int x = Scaled(12, s);
    // The close button sits 36 x s above the bottom and is 95 x s by 24 x s.
    const int y = cy - Scaled(36, s);
    d.close = {x, y, x + Scaled(95, s), y + Scaled(24, s)};
    const int m = Scaled(12, s);
    // The list leaves 12 x s at its left, right and top.
    d.list = {m, m, m + (cx - Scaled(24, s)), m + (cy - Scaled(60, s))};
    return d;
}

int DetailWidth(int parentLeft, float s) {
    // Truncating the float sum ties the width to parentLeft: at s 1.25 it is 437 for parentLeft
    // -100 but 438 for -500, where the sum is negative.
    return static_cast<int>(350.0f * s + static_cast<float>(parentLeft)) - parentLeft;
}

std::vector<std::u16string> LayerEntries(std::span<const int> kinds, const std::u16string& total) {
    static constexpr const char16_t* kLow[] = {u"", u"CMYK", u"W", u"W+CMYK"};
    static constexpr const char16_t* kHigh[] = {u"", u"FF", u"OG", u"PY"};
    std::vector<std::u16string> out;
    int n = 0;
    for (const int kind : kinds) {
        // Entries are numbered from 1 in input order.
        const std::string number = std::to_string(++n);
        std::u16string text(number.begin(), number.end());
        text += u"  ";
        const int low = kind & 0x0F;
        const int high = (kind >> 4) & 0x0F;
        // Nibble values outside 1 to 3 add nothing; kind 0x12 gives "n  WFF".
        if (low >= 1 && low <= 3) text += kLow[low];
        if (high >= 1 && high <= 3) text += kHigh[high];
        out.push_back(std::move(text));
    }
    // A single layer gets no total entry, and an empty span gives an empty list.
    if (kinds.size() > 1) out.push_back(total);
    return out;
}

LayerOptions LayerChoice(int kind) {
    const int low = kind & 0x0F;
    const int high = (kind >> 4) & 0x0F;
    LayerOptions o;
    // For example, kind 0x23 gives whiteData 0, extraInk 1, secondPair 0, and both enabled flags
    // true.
    o.whiteData = low == 2 ? 1 : 0;
    o.extraInk = ((kind & 0x20) != 0 && low != 0) ? 1 : 0;
    // secondPair needs a zero low nibble while extraInk needs a non-zero one, so one kind never
    // sets both.
    o.secondPair = ((kind & 0x10) != 0 && low == 0) ? 1 : 0;
    o.whiteDataEnabled = low == 3;
    o.extraInkEnabled = high != 0 && low != 0;
    return o;
}

namespace {
std::u16string LastExtensionLower(std::u16string_view path) {
    // Both separators count, so a dot in a folder name is never taken for an extension; the result
    // keeps its leading dot.
    const auto slash = path.find_last_of(u"/\\");
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) return {};
    std::u16string ext(name.substr(dot));
    for (char16_t& c : ext) {
        // Only ASCII A to Z are lowered.
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return ext;
}
}  // namespace

bool IsPrintFileName(std::u16string_view name) {
    const std::u16string ext = LastExtensionLower(name);
    // Unlike SendFileType, this does not accept .ymkjv.
    return ext == u".ymk8f" || ext == u".ymk8" || ext == u".ymkj" || ext == u".ymk5";
}

int SendFileType(std::u16string_view path) {
    const std::u16string ext = LastExtensionLower(path);
    if (ext == u".ymk8f") return 6;
    if (ext == u".ymk8") return 4;
    if (ext == u".ymkj" || ext == u".ymkjv") return 3;
    if (ext == u".ymk5") return 2;
    // A missing extension gives 0, as do unknown ones and a name ending in a bare dot.
    return 0;
}

}  // namespace jobview::geom
