// The arithmetic of the viewer's main window, free of windows: where the
// preview and its surrounding controls go, which information rows show, how
// the view maps onto the preview image, and how zoom, scrolling and dragging
// move it. Every pixel distance "x s" is multiplied by the screen scale s
// (logical pixels per inch / 96) and truncated.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace jobview::geom {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// trunc(v x s).
int Scaled(int v, float s);

// ---- Information rows ---------------------------------------------------------

// One record of the row table: control id, step kind (-1: not moved) and
// visibility (bit 0 for files with white, bit 1 for all others).
struct RowRecord {
    int id;
    int kind;
    int visibility;
};
std::span<const RowRecord> RowTable();

struct RowPlacement {
    int id;
    bool shown;
    std::optional<int> top;  // the new top; none when the control keeps its place
};
// The rows laid out downward from label 4003's top for a file of
// `colourMode` (0 without a file).
std::vector<RowPlacement> LayoutRows(int firstTop, int colourMode, float s);

// Whether the layer label and combo show: a file with more than one layer or
// with white in its ink configuration.
bool ShowLayerChoice(bool loaded, int layerCount, std::uint8_t inkConfiguration);

// ---- Preview rectangle and its controls --------------------------------------------

// The preview rectangle right of `anchor` (static 4002) in `client`, sized to
// the platen (inches); (0, 0, 1, 1) without a file.
Rect PreviewRect(bool loaded, const Rect& anchor, const Rect& client, double platenWidth,
                 double platenHeight, float s);

struct ViewControls {
    Rect horizontalBar, verticalBar, trackbar, zoomMinLabel, zoomMaxLabel;
};
// The scroll bars, trackbar and zoom labels around `preview`; none unless
// both sides of the preview exceed 10 pixels.
std::optional<ViewControls> PlaceViewControls(const Rect& preview, float s, int vScrollWidth,
                                              int hScrollHeight);

// The new top-left corner of the layer controls' group (label 4061 first).
Point LayerControlsOrigin(float s, int clientRight, int axisLabelTopLeft, int separatorTop,
                          int previewBottom);

// ---- View mapping ---------------------------------------------------------------

struct View {
    int imageWidth = 0;   // Wp
    int imageHeight = 0;  // Hp
    int zoom = 100;       // percent, 100 to 600
    int hpos = 0, vpos = 0;
};

// The image pixels a view shows across and down: Wp x 100 / zoom.
int PageWidth(const View& v);
int PageHeight(const View& v);
// The largest scroll position: the bar's range is 0..Wp - 1 with the page
// above, and a position never passes max - page + 1.
int MaxHpos(const View& v);
int MaxVpos(const View& v);

// The platen centre on the screen. Every product is taken in 64 bits, so
// large screens and zooms do not wrap.
Point PlatenCentre(const Rect& preview, const View& v);

// The source rectangle of the view in the image, counted from its top.
Rect SourceRect(const View& v);

// The zoom for trackbar position p ((p + 2) x 50) with the view's middle
// kept in place and the positions clamped to their ranges.
View Zoomed(const View& v, int trackbarPosition);

// Scroll-bar actions (the SB_* codes of the window system).
enum ScrollCode {
    kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3,
    kThumbPosition = 4, kThumbTrack = 5, kTop = 6, kBottom = 7, kEndScroll = 8
};
// The new position of a bar over min..max with `page`; `track` is the thumb
// position the message carries. The result is clamped to min..max - page + 1
// as the bar itself does.
int Scrolled(int code, int pos, int min, int max, int page, int track);

// A drag from `start` (with the positions at that moment) to `to`.
View Dragged(const View& startView, const Rect& preview, Point start, Point to);

// ---- Rulers and axis labels -------------------------------------------------------

struct Tick {
    int at;      // x of a horizontal-ruler tick, y of a vertical one
    int length;  // 10 for the centre and the ends, else 5 (never scaled)
};
// The ticks of the inches -trunc(size / 2)..+trunc(size / 2) that fall inside
// [first, end), from `centre` with `extent` pixels showing `size` inches.
std::vector<Tick> RulerTicks(int centre, int first, int end, int extent, double size, int zoom);

struct AxisTexts {
    std::string left, right, top, bottom;  // 4057, 4055, 4052, 4054
};
AxisTexts AxisLabelTexts(const View& v, double platenWidth, double platenHeight);

struct Size {
    int cx = 0, cy = 0;
};
struct AxisLabelPlaces {
    Point left, centreX, right;   // 4057, 4056, 4055
    Point top, centreY, bottom;   // 4052, 4053, 4054
};
// Top-left corners of the axis labels (each keeps its size): the horizontal
// ones with their bottom at top - 12 x s, centred on left, cx0 and right; the
// vertical ones with their right edge at left - 12 x s, centred on top, cy0
// and bottom. A centre label whose place lies outside the preview goes to
// minus its own size, off the client area.
AxisLabelPlaces PlaceAxisLabels(const Rect& preview, Point centre, float s, Size horizontal,
                                Size vertical);

// ---- Detail dialog -------------------------------------------------------------

struct DetailPlaces {
    Rect close, list;
};
DetailPlaces PlaceDetailControls(int cx, int cy, float s);
// The detail dialog's width beside a parent whose left edge is `parentLeft`.
int DetailWidth(int parentLeft, float s);

// ---- Other small rules -----------------------------------------------------------

// The file's layer entry texts for the combo: "1  W", "2  CMYK", then "Total"
// (given) when there is more than one layer.
std::vector<std::u16string> LayerEntries(std::span<const int> kinds, const std::u16string& total);

struct LayerOptions {
    int whiteData = 0;
    int extraInk = 0;
    int secondPair = 0;
    bool whiteDataEnabled = false;
    bool extraInkEnabled = false;
};
LayerOptions LayerChoice(int kind);

// ".ymk8f", ".ymk8", ".ymkj" or ".ymk5" as the last extension, in any case.
bool IsPrintFileName(std::u16string_view name);
// The send file type of a path's last extension (case-insensitive): 6 .ymk8f,
// 4 .ymk8, 3 .ymkj and .ymkjv, 2 .ymk5, else 0.
int SendFileType(std::u16string_view path);

}  // namespace jobview::geom
