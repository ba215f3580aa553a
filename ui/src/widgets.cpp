/*
 * Adapts Qt sliders to the behaviour of Windows scroll bars and trackbars, and reads control ids.
 * ScrollBar keeps the Windows range and page (min_, max_, page_) beside Qt's own range. It holds
 * the thumb still when the user acts and reports each action as a scroll notification, leaving the
 * handler to move it through setInfo. Trackbar lets Qt move the thumb on mouse actions and reports
 * once the value has changed. It handles keys itself and ends each mouse interaction with
 * TB_ENDTRACK, preceded by TB_THUMBPOSITION after a drag.
 */
#include "widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

namespace ui::detail {

int ControlId(const QWidget* widget) {
    if (widget == nullptr) {
        return 0;
    }
    const QVariant id = widget->property(kIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

// ---- ScrollBar -------------------------------------------------------------

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    // The bar starts with the empty range 0..0 and never takes focus.
    setRange(0, 0);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { onAction(action); });
}

void ScrollBar::setInfo(const ScrollInfo& info) {
    if (info.fMask & SIF_RANGE) {
        min_ = info.nMin;
        // An nMax below nMin is raised to nMin, so the stored range is never inverted.
        max_ = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) {
        // A page larger than the range is the whole range plus one.
        const auto span = static_cast<UINT>(max_ - min_ + 1);
        page_ = std::min(info.nPage, span);
    }
    // Without SIF_POS the current value is kept, then clamped into the new range.
    const int pos = (info.fMask & SIF_POS) ? info.nPos : value();
    // Blocked so that changing the range and value emits no signals to listeners.
    const QSignalBlocker block(this);
    setRange(min_, limit());
    setPageStep(static_cast<int>(page_));
    setValue(std::clamp(pos, min_, limit()));
    // The track position follows the set position, so info() reports the two equal until the next
    // action.
    trackPos_ = value();
}

ScrollInfo ScrollBar::info() const {
    ScrollInfo info;
    info.fMask = SIF_ALL;
    info.nMin = min_;
    info.nMax = max_;
    info.nPage = page_;
    info.nPos = value();
    info.nTrackPos = trackPos_;
    return info;
}

int ScrollBar::limit() const {
    // The last position shows the last page: nMax - nPage + 1.
    const int last = page_ == 0 ? max_ : max_ - static_cast<int>(page_) + 1;
    // Never below min_, which happens when the page covers the whole range.
    return std::max(min_, last);
}

void ScrollBar::onAction(int action) {
    // Guards against actions triggered while the handler of an earlier one is still running.
    if (inAction_) {
        return;
    }
    UINT code = SB_ENDSCROLL;
    switch (action) {
        case SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case SliderSingleStepSub: code = SB_LINEUP; break;
        case SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case SliderPageStepSub: code = SB_PAGEUP; break;
        case SliderToMinimum: code = SB_TOP; break;
        case SliderToMaximum: code = SB_BOTTOM; break;
        case SliderMove:
            code = SB_THUMBTRACK;
            dragged_ = true;
            break;
        // Actions outside these cases send nothing.
        default: return;
    }
    inAction_ = true;
    // Read before the value is restored: sliderPosition() holds where Qt is about to move the
    // thumb, and that is the position reported.
    trackPos_ = sliderPosition();
    // The bar stays where it was unless the handler sets a position: Qt
    // applies sliderPosition() after this signal, so it is put back first.
    const int before = value();
    {
        const QSignalBlocker block(this);
        setValue(before);  // also puts the slider position back
    }
    // The handler may call setInfo here to move the bar to a new position.
    NotifyScroll(this, message(), code, trackPos_);
    inAction_ = false;
}

void ScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar::mouseReleaseEvent(event);
    // A drag ends with SB_THUMBPOSITION at the last tracked position; every release, drag or not,
    // then sends SB_ENDSCROLL with 0.
    if (dragged_) {
        dragged_ = false;
        NotifyScroll(this, message(), SB_THUMBPOSITION, trackPos_);
    }
    NotifyScroll(this, message(), SB_ENDSCROLL, 0);
}

// Ignored, so the wheel event goes to the parent and never scrolls the bar.
void ScrollBar::wheelEvent(QWheelEvent* event) { event->ignore(); }

// ---- Trackbar --------------------------------------------------------------

Trackbar::Trackbar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    setRange(0, 100);
    setTickPosition(QSlider::TicksBelow);
    setFocusPolicy(Qt::StrongFocus);
    // Windows' vertical trackbar has its minimum at the top.
    setInvertedAppearance(orientation == Qt::Vertical);
    // Mouse actions: Qt moves the slider after announcing the action; the
    // notification follows once the value has changed.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        switch (action) {
            case SliderPageStepAdd: pendingCode_ = TB_PAGEDOWN; break;
            case SliderPageStepSub: pendingCode_ = TB_PAGEUP; break;
            case SliderSingleStepAdd: pendingCode_ = TB_LINEDOWN; break;
            case SliderSingleStepSub: pendingCode_ = TB_LINEUP; break;
            case SliderMove:
                pendingCode_ = TB_THUMBTRACK;
                dragged_ = true;
                break;
            default: return;
        }
        // Marks the next value change as caused by this action.
        pending_ = true;
    });
    connect(this, &QAbstractSlider::valueChanged, this, [this](int pos) {
        // Value changes set by code arrive with pending_ false and send nothing. An action that
        // leaves the value unchanged, such as a step at the end, sends nothing either.
        if (pending_) {
            pending_ = false;
            NotifyScroll(this, message(), pendingCode_, pos);
        }
    });
}

int Trackbar::pageSize() const {
    if (page_ > 0) {
        return page_;
    }
    // Without a page set, the page is a fifth of the range and at least 1: 0..100 gives 20.
    return std::max(1, (maximum() - minimum()) / 5);
}

void Trackbar::moveTo(int pos, UINT code) {
    pos = std::clamp(pos, minimum(), maximum());
    {
        // Blocked so valueChanged listeners stay silent; the single notification is sent below.
        const QSignalBlocker block(this);
        setValue(pos);
    }
    // Sent even when clamping left the value unchanged, for example Home at the minimum.
    NotifyScroll(this, message(), code, value());
}

void Trackbar::keyPressEvent(QKeyEvent* event) {
    // Right/Down go up the range and Left/Up down it, whatever the
    // orientation; pages likewise.
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down: moveTo(value() + line_, TB_LINEDOWN); break;
        case Qt::Key_Left:
        case Qt::Key_Up: moveTo(value() - line_, TB_LINEUP); break;
        case Qt::Key_PageDown: moveTo(value() + pageSize(), TB_PAGEDOWN); break;
        case Qt::Key_PageUp: moveTo(value() - pageSize(), TB_PAGEUP); break;
        case Qt::Key_Home: moveTo(minimum(), TB_TOP); break;
        case Qt::Key_End: moveTo(maximum(), TB_BOTTOM); break;
        // QWidget's handler ignores the key, so any other key goes to the parent rather than to
        // QSlider's key handling.
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void Trackbar::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    // Cleared so that a value change after the release does not notify with a stale code.
    pending_ = false;
    if (dragged_) {
        dragged_ = false;
        NotifyScroll(this, message(), TB_THUMBPOSITION, value());
    }
    NotifyScroll(this, message(), TB_ENDTRACK, 0);
}

// Ignored, so the wheel event goes to the parent and never moves the trackbar.
void Trackbar::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace ui::detail
