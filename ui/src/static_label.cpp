/*
 * Paints a text-only label in the manner of a Windows static. It fills a CtlColor with the
 * palette's text colour and lets the owning dialog change it through WM_CTLCOLORSTATIC. It then
 * fills the background unless the dialog asked for transparency, and draws the text in the
 * returned colour. Labels with a pixmap or a frame paint exactly as QLabel does.
 */
#include "static_label.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "dialog_widget.h"
#include "qt_colour.h"
#include "ui/font.h"
#include "widgets.h"

namespace ui::detail {

StaticLabel::StaticLabel(QWidget* parent) : QLabel(parent) {}

void StaticLabel::paintEvent(QPaintEvent* event) {
    if (!pixmap().isNull() || frameShape() != QFrame::NoFrame) {
        QLabel::paintEvent(event);
        return;
    }
    QStyleOption option;
    option.initFrom(this);
    const QPalette::ColorRole role = foregroundRole();

    CtlColor colours;
    colours.textColour = FromQColor(option.palette.color(role));
    if (DialogWidget* d = DialogOf(this)) {
        d->dialog().SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&colours), ControlId(this));
    }

    QPainter painter(this);
    if (!colours.transparent) {
        painter.fillRect(rect(), palette().color(backgroundRole()));
    }
    // A disabled static keeps the greyed text of its palette.
    const QColor text = ToQColor(colours.textColour);
    option.palette.setColor(QPalette::Active, role, text);
    option.palette.setColor(QPalette::Inactive, role, text);

    // A plain-text label's own drawing, with the colours given.
    const Qt::LayoutDirection direction = this->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    // visualAlignment mirrors left and right for right-to-left text, and the forced direction flag
    // keeps drawItemText from detecting the direction again.
    int flags = static_cast<int>(QStyle::visualAlignment(direction, alignment()));
    flags |= direction == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    if (wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    const int m = margin();
    // The margin is taken from all four sides of the contents rectangle before the text is placed.
    const QRect box = contentsRect().adjusted(m, m, -m, -m);
    style()->drawItemText(&painter, box, flags, option.palette, isEnabled(), this->text(), role);
}

}  // namespace ui::detail
