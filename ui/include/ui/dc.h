// Device contexts over QPainter: PaintDC for a dialog's WM_PAINT handler,
// ImageDC for drawing into an image (tests, benchmarks).
#pragma once

#include <filesystem>
#include <memory>

#include "platform/wintypes.h"
#include "ui/types.h"

class QPainter;
class QImage;

namespace ui {

class Wnd;

struct Pen {
    int style = PS_SOLID;  // PS_SOLID, PS_DASH, PS_DOT, PS_NULL
    int width = 1;         // pixels; 0 and 1 both draw one pixel
    COLORREF colour = 0;
};

class DC {
public:
    virtual ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    QPainter* painter() const noexcept { return painter_.get(); }

    Pen SelectPen(const Pen& pen);  // returns the previous pen
    void MoveTo(int x, int y);
    // A line from the current position up to, not including, (x, y), which
    // becomes the current position.
    void LineTo(int x, int y);
    // Fills [left, right) x [top, bottom).
    void FillSolidRect(const Rect& rect, COLORREF colour);
    void FillRect(const Rect& rect, COLORREF colour) { FillSolidRect(rect, colour); }
    // The outline of [left, right) x [top, bottom) in the current pen; the
    // inside is left alone.
    void Rectangle(const Rect& rect);
    // A one-pixel frame inside the rectangle.
    void FrameRect(const Rect& rect, COLORREF colour);

    // HALFTONE: smooth scaling; BLACKONWHITE, WHITEONBLACK, COLORONCOLOR:
    // nearest pixel. Returns the previous mode.
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const noexcept { return stretchMode_; }

    // Draws the source rectangle of a 24-bit BGR device-independent bitmap
    // into the destination rectangle. The bits are used in place: rows of
    // ((width * 3 + 3) & ~3) bytes, bottom-up when biHeight > 0 (top-down
    // when negative). ySrc counts rows from the top of the picture as shown.
    // Only 24 bits per pixel, BI_RGB, DIB_RGB_COLORS and SRCCOPY are drawn.
    // Returns the number of rows drawn, 0 on failure.
    int StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                      int srcWidth, int srcHeight, const void* bits, const BITMAPINFOHEADER& header,
                      UINT usage = DIB_RGB_COLORS, std::uint32_t rop = SRCCOPY);

protected:
    DC();
    void Begin(std::unique_ptr<QPainter> painter);

private:
    std::unique_ptr<QPainter> painter_;
    Pen pen_{};
    Point position_{};
    int stretchMode_ = BLACKONWHITE;
};

// Paints a dialog's client area. Only inside a WM_PAINT handler of that
// dialog; elsewhere it paints nothing (painter() is null).
class PaintDC : public DC {
public:
    explicit PaintDC(const Wnd& wnd);
    ~PaintDC() override;
};

// Paints into an owned width x height image, filled white at the start.
class ImageDC : public DC {
public:
    ImageDC(int width, int height);
    ~ImageDC() override;
    COLORREF GetPixel(int x, int y) const;  // 0xFFFFFFFF outside the image
    const QImage& image() const;
    bool SavePng(const std::filesystem::path& path) const;

private:
    std::unique_ptr<QImage> image_;
};

}  // namespace ui
