// Font descriptions on widgets: the description a window was given is kept
// with it (a property), and turned into the QFont it shows.
#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "language_font.h"
#include "qt_text.h"
#include "ui/app.h"
#include "ui/wnd.h"

namespace ui {

namespace {

constexpr char kFontProperty[] = "qz_font";

QVariant Pack(const Font& f) {
    return QVariantList{f.height, f.weight, f.italic, detail::ToQString(f.face)};
}

std::optional<Font> Unpack(const QVariant& v) {
    const QVariantList list = v.toList();
    if (list.size() != 4) {
        return std::nullopt;
    }
    return Font{list[0].toInt(), list[1].toInt(), list[2].toBool(), detail::FromQString(list[3].toString())};
}

// a * b / c rounded half away from zero, in 64 bits.
int MulDiv(int a, int b, int c) {
    const std::int64_t p = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

// The font a window has when nothing is set on it: its parent's, or the
// application's for a window of its own.
QFont InheritedFont(const QWidget* w) {
    if (w->isWindow() || w->parentWidget() == nullptr) {
        return QApplication::font(w);
    }
    return w->parentWidget()->font();
}

// The largest pixel size whose cell (ascent + descent) is at most `cell`;
// at least 1.
int PixelSizeForCell(QFont font, int cell) {
    const auto cellOf = [&font](int px) {
        font.setPixelSize(px);
        return QFontMetrics(font).height();
    };
    // Cells are a little taller than the em: start from the proportion at
    // the cell's own size, then step to the exact answer.
    const int tall = std::max(1, cellOf(cell));
    int px = std::max(1, static_cast<int>(static_cast<std::int64_t>(cell) * cell / tall));
    while (px > 1 && cellOf(px) > cell) {
        --px;
    }
    while (cellOf(px + 1) <= cell) {
        ++px;
    }
    return px;
}

QFont ToQFont(const Font& f, const QFont& base) {
    QFont font = base;
    if (!f.face.empty()) {
        font.setFamily(detail::ToQString(f.face));
    }
    // Weight 0 means "any": the normal weight.
    const int weight = f.weight <= 0 ? FW_NORMAL : std::min(f.weight, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(f.italic);
    if (f.height < 0) {
        font.setPixelSize(-f.height);
    } else if (f.height > 0) {
        font.setPixelSize(PixelSizeForCell(font, f.height));
    }
    return font;
}

Font Describe(const QFont& font) {
    const int px = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    return Font{-px, static_cast<int>(font.weight()), font.italic(), detail::FromQString(font.family())};
}

}  // namespace

int FontHeightFromPoints(int points) { return -MulDiv(points, GetDeviceCaps(LOGPIXELSX), 72); }

void Wnd::SetFont(const Font& font, bool redraw) {
    if (widget_ == nullptr) {
        return;
    }
    widget_->setProperty(kFontProperty, Pack(font));
    widget_->setFont(detail::WithLanguageFamily(ToQFont(font, InheritedFont(widget_)), *widget_));
    if (redraw) {
        widget_->update();
    }
}

Font Wnd::GetFont() const {
    if (widget_ == nullptr) {
        return {};
    }
    // Up the tree while the font is inherited: a control shows its
    // dialog's template font until it is given its own.
    for (const QWidget* w = widget_; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const auto own = Unpack(w->property(kFontProperty))) {
            return *own;
        }
        if (w->testAttribute(Qt::WA_SetFont)) {
            return Describe(w->font());  // set by other means than SetFont
        }
    }
    return Describe(widget_->font());
}

}  // namespace ui
