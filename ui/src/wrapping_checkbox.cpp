/*
 * Draws a check box whose label wraps inside the widget. TextRect is the area from the style's
 * contents rectangle to the right edge, across the full height. sizeHint measures the wrapped text
 * at that width. paintEvent lets the style draw the box with no text, then draws the text wrapped
 * into TextRect. hitButton makes the whole rectangle clickable.
 */
#include "wrapping_checkbox.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace ui::detail {

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

}  // namespace

// What the style gives the text beside the box, to the control's right edge.
QRect WrappingCheckBox::TextRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    QRect r = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    r.setTop(0);
    r.setBottom(height() - 1);
    r.setRight(width() - 1);
    return r;
}

QSize WrappingCheckBox::sizeHint() const {
    const QSize oneLine = QCheckBox::sizeHint();
    const QRect text = TextRect();
    // The width is at least 1 and the height is 65536, so the result is the height of all the
    // wrapped lines, measured top-aligned.
    const QRect needed = fontMetrics().boundingRect(QRect(0, 0, std::max(1, text.width()), 1 << 16),
                                                    kTextFlags & ~Qt::AlignVCenter, this->text());
    if (needed.height() <= height()) return {width(), std::max(oneLine.height(), needed.height())};
    return oneLine;
}

QSize WrappingCheckBox::minimumSizeHint() const { return QCheckBox::minimumSizeHint().boundedTo(sizeHint()); }

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(TextRect(), kTextFlags, text());
}

// The text is part of the button, as on a one-line check box.
bool WrappingCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace ui::detail
