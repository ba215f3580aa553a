/*
 * Draws the preview's three layers onto a device context: the ruler frame, the image seen through
 * the current view, and the platen centre lines. Each function selects the shadow pen and puts the
 * previous pen back before returning, so a caller's pen survives. DrawRulers and DrawCentreLines
 * share the same preview rectangle and centre point, so their lines line up with the image that
 * DrawPreviewImage stretches into that rectangle.
 */
#include "preview_paint.h"

#include "ui/app.h"

namespace jobview {
namespace {

ui::Pen ShadowPen() { return ui::Pen{ui::PS_SOLID, 1, ui::GetSysColor(ui::COLOR_BTNSHADOW)}; }

}  // namespace

void DrawRulers(ui::DC& dc, const geom::Rect& p, geom::Point centre, const geom::View& view, double platenWidth,
                double platenHeight, float s) {
    const ui::Pen previous = dc.SelectPen(ShadowPen());
    // The outline starts one pixel left of and above the preview, so the image, which is drawn
    // from p.left and p.top, does not cover it.
    dc.Rectangle({p.left - 1, p.top - 1, p.left - 1 + p.width() + 1, p.top - 1 + p.height() + 1});
    // The ruler bands are 10 units thick, scaled by s.
    const int band = geom::Scaled(10, s);
    const ui::COLORREF face = ui::GetSysColor(ui::COLOR_BTNFACE);
    dc.FillSolidRect({p.left - band, p.top - 1 - band, p.right, p.top - 1}, face);
    dc.FillSolidRect({p.left - 1 - band, p.top - band, p.left - 1, p.bottom}, face);
    for (const geom::Tick& t : geom::RulerTicks(centre.x, p.left, p.right, p.width(), platenWidth, view.zoom)) {
        // Horizontal ticks start on the outline's top edge and grow upward into the band by the
        // tick's length.
        dc.MoveTo(t.at, p.top - 1);
        dc.LineTo(t.at, p.top - 1 - t.length);
    }
    for (const geom::Tick& t : geom::RulerTicks(centre.y, p.top, p.bottom, p.height(), platenHeight, view.zoom)) {
        dc.MoveTo(p.left - 1, t.at);
        dc.LineTo(p.left - 1 - t.length, t.at);
    }
    dc.SelectPen(previous);
}

void DrawPreviewImage(ui::DC& dc, const PreviewPicture& picture, const geom::Rect& p, const geom::View& view) {
    // Nothing is drawn when there are no pixels or the size is empty.
    if (picture.bits == nullptr || picture.width <= 0 || picture.height <= 0) return;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = picture.width;
    header.biHeight = picture.height;  // bottom-up
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = ui::BI_RGB;
    const geom::Rect source = geom::SourceRect(view);
    // Only the widths are compared: a 400-pixel-wide source drawn into a 200-pixel-wide preview
    // gets HALFTONE, and anything equal or wider gets BLACKONWHITE.
    dc.SetStretchBltMode(p.width() < source.width() ? ui::HALFTONE : ui::BLACKONWHITE);
    dc.StretchDIBits(p.left, p.top, p.width(), p.height(), source.left, source.top, source.width(),
                     source.height(), picture.bits, header, ui::DIB_RGB_COLORS, ui::SRCCOPY);
}

void DrawCentreLines(ui::DC& dc, const geom::Rect& p, geom::Point centre) {
    const ui::Pen previous = dc.SelectPen(ShadowPen());
    // The bounds are inclusive, so a centre on the rectangle's edge still gets its line.
    if (p.top <= centre.y && centre.y <= p.bottom) {
        dc.MoveTo(p.left, centre.y);
        dc.LineTo(p.right, centre.y);
    }
    if (p.left <= centre.x && centre.x <= p.right) {
        dc.MoveTo(centre.x, p.top);
        dc.LineTo(centre.x, p.bottom);
    }
    dc.SelectPen(previous);
}

}  // namespace jobview
