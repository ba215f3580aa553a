// Device contexts over QPainter.
#include "ui/dc.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "dialog_widget.h"
#include "qt_colour.h"
#include "ui/wnd.h"

namespace ui {

namespace {

using detail::ToQColor;

}  // namespace

DC::DC() = default;
DC::~DC() = default;

void DC::Begin(std::unique_ptr<QPainter> painter) {
    painter_ = std::move(painter);
    if (painter_ != nullptr) {
        painter_->setRenderHint(QPainter::Antialiasing, false);
        SelectPen(pen_);
    }
}

Pen DC::SelectPen(const Pen& pen) {
    const Pen previous = pen_;
    pen_ = pen;
    if (painter_ != nullptr) {
        if (pen.style == PS_NULL) {
            painter_->setPen(Qt::NoPen);
        } else {
            QPen q(ToQColor(pen.colour));
            // Width 0 and 1 are both one pixel (a cosmetic pen).
            q.setWidth(pen.width <= 1 ? 0 : pen.width);
            q.setStyle(pen.style == PS_DASH ? Qt::DashLine : pen.style == PS_DOT ? Qt::DotLine : Qt::SolidLine);
            q.setCapStyle(Qt::FlatCap);
            painter_->setPen(q);
        }
    }
    return previous;
}

void DC::MoveTo(int x, int y) { position_ = Point{x, y}; }

void DC::LineTo(int x, int y) {
    const Point from = position_;
    position_ = Point{x, y};
    if (painter_ == nullptr || (x == from.x && y == from.y) || pen_.style == PS_NULL) {
        return;
    }
    // LineTo leaves the end point out. Qt's rasteriser does so for some
    // directions only, so solid horizontal and vertical lines (rulers,
    // ticks, outlines) are filled pixel-exactly; others stop one step short.
    const int w = std::max(1, pen_.width);
    const QColor colour = ToQColor(pen_.colour);
    if (pen_.style == PS_SOLID && from.y == y) {
        const int left = x > from.x ? from.x : x + 1;
        painter_->fillRect(left, y - (w - 1) / 2, std::abs(x - from.x), w, colour);
        return;
    }
    if (pen_.style == PS_SOLID && from.x == x) {
        const int top = y > from.y ? from.y : y + 1;
        painter_->fillRect(x - (w - 1) / 2, top, w, std::abs(y - from.y), colour);
        return;
    }
    const double length = std::hypot(x - from.x, y - from.y);
    const double ex = x - (x - from.x) / length;
    const double ey = y - (y - from.y) / length;
    painter_->drawLine(QPointF(from.x, from.y), QPointF(ex, ey));
}

void DC::FillSolidRect(const Rect& rect, COLORREF colour) {
    if (painter_ != nullptr && !rect.IsEmpty()) {
        painter_->fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), ToQColor(colour));
    }
}

void DC::Rectangle(const Rect& rect) {
    if (painter_ == nullptr || rect.Width() < 1 || rect.Height() < 1) {
        return;
    }
    painter_->save();
    painter_->setBrush(Qt::NoBrush);
    // A cosmetic pen outlines x..x+w; the right and bottom edges lie inside.
    painter_->drawRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1);
    painter_->restore();
}

void DC::FrameRect(const Rect& rect, COLORREF colour) {
    if (painter_ == nullptr || rect.Width() < 1 || rect.Height() < 1) {
        return;
    }
    const QColor c = ToQColor(colour);
    const int w = rect.Width();
    const int h = rect.Height();
    painter_->fillRect(rect.left, rect.top, w, 1, c);
    painter_->fillRect(rect.left, rect.bottom - 1, w, 1, c);
    painter_->fillRect(rect.left, rect.top, 1, h, c);
    painter_->fillRect(rect.right - 1, rect.top, 1, h, c);
}

int DC::SetStretchBltMode(int mode) {
    const int previous = stretchMode_;
    if (mode >= BLACKONWHITE && mode <= HALFTONE) {
        stretchMode_ = mode;
    }
    return previous;
}

int DC::StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                      int srcHeight, const void* bits, const BITMAPINFOHEADER& header, UINT usage, std::uint32_t rop) {
    if (painter_ == nullptr || bits == nullptr || header.biBitCount != 24 || header.biCompression != BI_RGB ||
        usage != DIB_RGB_COLORS || rop != SRCCOPY || header.biWidth <= 0 || header.biHeight == 0 ||
        destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) {
        return 0;
    }
    const int width = header.biWidth;
    const bool bottomUp = header.biHeight > 0;
    const int height = bottomUp ? header.biHeight : -header.biHeight;
    // Rows are padded to 4 bytes.
    const qsizetype stride = (static_cast<qsizetype>(width) * 3 + 3) & ~qsizetype{3};
    // The caller's memory, not a copy; the image lives for this call only.
    const QImage image(static_cast<const uchar*>(bits), width, height, stride, QImage::Format_BGR888);

    // The source rectangle as counted from the picture's top, clipped.
    QRect source(xSrc, ySrc, srcWidth, srcHeight);
    source = source.intersected(QRect(0, 0, width, height));
    if (source.isEmpty()) {
        return 0;
    }
    const QRect target(xDest, yDest, destWidth, destHeight);
    painter_->save();
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, stretchMode_ == HALFTONE);
    if (bottomUp) {
        // Memory row r shows as picture row height - 1 - r: draw the stored
        // rows of the source through a vertical flip of the target.
        const QRect stored(source.x(), height - source.y() - source.height(), source.width(), source.height());
        painter_->translate(0, target.top() + target.bottom() + 1);
        painter_->scale(1, -1);
        painter_->drawImage(target, image, stored);
    } else {
        painter_->drawImage(target, image, source);
    }
    painter_->restore();
    return source.height();
}

// ---- PaintDC -------------------------------------------------------------------

PaintDC::PaintDC(const Wnd& wnd) {
    auto* dialog = dynamic_cast<detail::DialogWidget*>(wnd.widget());
    if (dialog != nullptr && dialog->painting()) {
        Begin(std::make_unique<QPainter>(dialog));
    }
}

PaintDC::~PaintDC() = default;

// ---- ImageDC -------------------------------------------------------------------

ImageDC::ImageDC(int width, int height)
    : image_(std::make_unique<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32)) {
    image_->fill(Qt::white);
    Begin(std::make_unique<QPainter>(image_.get()));
}

ImageDC::~ImageDC() {
    // The painter must end before its image goes.
    if (painter() != nullptr) {
        painter()->end();
    }
}

COLORREF ImageDC::GetPixel(int x, int y) const {
    if (!image_->valid(x, y)) {
        return 0xFFFFFFFF;  // CLR_INVALID
    }
    const QRgb p = image_->pixel(x, y);
    return Rgb(static_cast<unsigned>(qRed(p)), static_cast<unsigned>(qGreen(p)), static_cast<unsigned>(qBlue(p)));
}

const QImage& ImageDC::image() const { return *image_; }

bool ImageDC::SavePng(const std::filesystem::path& path) const { return image_->save(QString::fromStdString(path.string()), "PNG"); }

}  // namespace ui
