// Window operations on any widget.
#include "ui/wnd.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWindow>

#include "qt_text.h"
#include "widgets.h"

namespace ui {

using detail::FromQString;
using detail::ToQString;

namespace {

constexpr char kBigIconProperty[] = "qz_icon_big";
constexpr char kSmallIconProperty[] = "qz_icon_small";
constexpr char kLockProperty[] = "qz_locked";


QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
Rect FromQRect(const QRect& r) { return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The decoration around a top-level window's client area. Qt knows a
// widget's frame only once it is shown; before that the platform window is
// made so the platform can tell, and the frame counts the same either way.
QMargins FrameMargins(QWidget* window) {
    if (window->isVisible()) {
        const QRect frame = window->frameGeometry();
        const QRect client = window->geometry();
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    }
    (void)window->winId();  // makes the platform window
    const QWindow* handle = window->windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

// Raises `widget` among its siblings, or a window above the others. The
// offscreen and minimal platforms keep no stacking of windows and print a
// warning at every raise of one: there a window is left where it is.
void Raise(QWidget* widget) {
    if (widget->isWindow()) {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
            return;
        }
    }
    widget->raise();
}

}  // namespace

int Wnd::GetDlgCtrlID() const { return detail::ControlId(widget_); }

Wnd Wnd::GetDlgItem(int id) const {
    if (widget_ == nullptr) {
        return Wnd();
    }
    for (QWidget* child : widget_->findChildren<QWidget*>()) {
        const QVariant v = child->property(detail::kIdProperty);
        if (v.isValid() && v.toInt() == id && child->window() == widget_->window()) {
            return Wnd(child);
        }
    }
    return Wnd();
}

Wnd Wnd::GetParent() const {
    if (widget_ == nullptr) {
        return Wnd();
    }
    return Wnd(widget_->parentWidget());
}

void Wnd::SetWindowText(std::u16string_view text) {
    if (widget_ == nullptr) {
        return;
    }
    const QString q = ToQString(text);
    if (widget_->isWindow()) {
        if (widget_->windowTitle() != q) {
            widget_->setWindowTitle(q);
        }
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
        if (label->text() != q) {
            label->setText(q);
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
        if (button->text() != q) {
            button->setText(q);
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget_)) {
        if (edit->text() != q) {
            edit->setText(q);
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget_)) {
        if (plain->toPlainText() != q) {
            plain->setPlainText(q);
        }
    } else if (auto* group = qobject_cast<QGroupBox*>(widget_)) {
        if (group->title() != q) {
            group->setTitle(q);
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
        const int index = combo->findText(q);
        if (index >= 0) {
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(index);
        }
    }
}

std::u16string Wnd::GetWindowText() const {
    if (widget_ == nullptr) {
        return {};
    }
    if (widget_->isWindow()) {
        return FromQString(widget_->windowTitle());
    }
    if (auto* label = qobject_cast<QLabel*>(widget_)) {
        return FromQString(label->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
        return FromQString(button->text());
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget_)) {
        return FromQString(edit->text());
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget_)) {
        return FromQString(plain->toPlainText());
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget_)) {
        return FromQString(group->title());
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget_)) {
        return FromQString(combo->currentText());
    }
    return {};
}

bool Wnd::ShowWindow(int cmd) {
    if (widget_ == nullptr) {
        return false;
    }
    const bool wasVisible = IsWindowVisible();
    switch (cmd) {
        case SW_HIDE: widget_->hide(); break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE: widget_->showMinimized(); break;
        case SW_SHOWMAXIMIZED: widget_->showMaximized(); break;
        case SW_RESTORE: widget_->showNormal(); break;
        default: widget_->show(); break;
    }
    return wasVisible;
}

bool Wnd::IsWindowVisible() const {
    if (widget_ == nullptr) {
        return false;
    }
    // A control counts as visible when it and its parents up to the dialog
    // are shown, whether or not the dialog is on screen yet.
    return widget_->isWindow() ? widget_->isVisible() : widget_->isVisibleTo(widget_->window());
}

bool Wnd::EnableWindow(bool enable) {
    if (widget_ == nullptr) {
        return false;
    }
    const bool wasDisabled = !widget_->isEnabled();
    widget_->setEnabled(enable);
    return wasDisabled;
}

bool Wnd::IsWindowEnabled() const { return widget_ != nullptr && widget_->isEnabled(); }

void Wnd::SetFocus() {
    if (widget_ != nullptr) {
        widget_->setFocus(Qt::OtherFocusReason);
    }
}

bool Wnd::IsIconic() const { return widget_ != nullptr && widget_->isMinimized(); }

void Wnd::MoveWindow(int x, int y, int width, int height, bool repaint) {
    if (widget_ == nullptr) {
        return;
    }
    width = std::max(0, width);
    height = std::max(0, height);
    if (widget_->isWindow()) {
        // (x, y, width, height) is the frame; the client area lies inside it.
        const QMargins m = FrameMargins(widget_);
        widget_->setGeometry(x + m.left(), y + m.top(), std::max(0, width - m.left() - m.right()),
                             std::max(0, height - m.top() - m.bottom()));
    } else {
        widget_->setGeometry(x, y, width, height);
    }
    if (repaint) {
        widget_->update();
    }
}

void Wnd::MoveWindow(const Rect& rect, bool repaint) {
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

void Wnd::SetWindowPos(ZOrder insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (widget_ == nullptr) {
        return;
    }
    const Rect now = widget_->isWindow() ? GetWindowRect() : FromQRect(widget_->geometry());
    const int nx = (flags & SWP_NOMOVE) ? now.left : x;
    const int ny = (flags & SWP_NOMOVE) ? now.top : y;
    const int nw = (flags & SWP_NOSIZE) ? now.Width() : cx;
    const int nh = (flags & SWP_NOSIZE) ? now.Height() : cy;
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        MoveWindow(nx, ny, nw, nh, true);
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == ZOrder::Top) {
            Raise(widget_);
        } else {
            widget_->lower();
        }
    }
    if (flags & SWP_SHOWWINDOW) {
        widget_->show();
    }
    if (flags & SWP_HIDEWINDOW) {
        widget_->hide();
    }
}

void Wnd::BringWindowToTop() {
    if (widget_ != nullptr) {
        Raise(widget_);
        if (widget_->isWindow()) {
            widget_->activateWindow();
        }
    }
}

Rect Wnd::GetWindowRect() const {
    if (widget_ == nullptr) {
        return {};
    }
    if (widget_->isWindow()) {
        return FromQRect(widget_->geometry().marginsAdded(FrameMargins(widget_)));
    }
    return FromQRect(QRect(widget_->mapToGlobal(QPoint(0, 0)), widget_->size()));
}

Rect Wnd::GetClientRect() const {
    if (widget_ == nullptr) {
        return {};
    }
    // A list's client area is its rows' viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget_)) {
        const QSize s = area->viewport()->size();
        return Rect{0, 0, s.width(), s.height()};
    }
    return Rect{0, 0, widget_->width(), widget_->height()};
}

void Wnd::ScreenToClient(Rect& rect) const {
    Point topLeft{rect.left, rect.top};
    ScreenToClient(topLeft);
    rect.Offset(topLeft.x - rect.left, topLeft.y - rect.top);
}

void Wnd::ScreenToClient(Point& point) const {
    if (widget_ != nullptr) {
        const QPoint p = widget_->mapFromGlobal(QPoint(point.x, point.y));
        point = Point{p.x(), p.y()};
    }
}

void Wnd::ClientToScreen(Rect& rect) const {
    Point topLeft{rect.left, rect.top};
    ClientToScreen(topLeft);
    rect.Offset(topLeft.x - rect.left, topLeft.y - rect.top);
}

void Wnd::ClientToScreen(Point& point) const {
    if (widget_ != nullptr) {
        const QPoint p = widget_->mapToGlobal(QPoint(point.x, point.y));
        point = Point{p.x(), p.y()};
    }
}

void Wnd::Invalidate(bool) {
    if (widget_ != nullptr) {
        widget_->update();
    }
}

void Wnd::InvalidateRect(const Rect* rect, bool erase) {
    if (widget_ == nullptr) {
        return;
    }
    if (rect == nullptr) {
        Invalidate(erase);
        return;
    }
    widget_->update(ToQRect(*rect));
}

void Wnd::UpdateWindow() {
    if (widget_ != nullptr && widget_->isVisible() && widget_->updatesEnabled()) {
        widget_->repaint();
    }
}

void Wnd::LockWindowUpdate() {
    if (widget_ != nullptr) {
        widget_->setProperty(kLockProperty, true);
        widget_->setUpdatesEnabled(false);
    }
}

void Wnd::UnlockWindowUpdate() {
    if (widget_ != nullptr) {
        widget_->setProperty(kLockProperty, false);
        widget_->setUpdatesEnabled(true);
    }
}

bool Wnd::IsUpdateLocked() const { return widget_ != nullptr && widget_->property(kLockProperty).toBool(); }

std::uint32_t Wnd::GetStyle() const {
    if (widget_ == nullptr) {
        return 0;
    }
    std::uint32_t style = widget_->property(detail::kStyleProperty).toUInt();
    if (IsWindowVisible()) style |= WS_VISIBLE;
    if (!widget_->isEnabled()) style |= WS_DISABLED;
    return style;
}

void Wnd::ModifyStyle(std::uint32_t remove, std::uint32_t add) {
    if (widget_ == nullptr || !widget_->isWindow()) {
        return;
    }
    constexpr std::uint32_t kKept = WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_SYSMENU;
    std::uint32_t style = widget_->property(detail::kStyleProperty).toUInt();
    style = ((style & ~remove) | add) & kKept;
    widget_->setProperty(detail::kStyleProperty, style);

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    if (flags != widget_->windowFlags()) {
        // New flags hide a shown window.
        const bool visible = widget_->isVisible();
        widget_->setWindowFlags(flags);
        if (visible) {
            widget_->show();
        }
    }
}

void Wnd::SetIcon(const Icon& icon, bool big) {
    if (widget_ == nullptr || icon.IsNull()) {
        return;
    }
    widget_->setProperty(big ? kBigIconProperty : kSmallIconProperty, QVariant::fromValue(*icon.icon()));
    widget_->setWindowIcon(*icon.icon());
}

Icon Wnd::GetIcon(bool big) const {
    if (widget_ == nullptr) {
        return {};
    }
    const QVariant v = widget_->property(big ? kBigIconProperty : kSmallIconProperty);
    if (!v.isValid()) {
        return {};
    }
    return Icon(std::make_shared<const QIcon>(v.value<QIcon>()));
}

void Wnd::DragAcceptFiles(bool accept) {
    if (widget_ != nullptr) {
        widget_->window()->setAcceptDrops(accept);
    }
}

bool Wnd::SetForegroundWindow() {
    if (widget_ == nullptr) {
        return false;
    }
    QWidget* window = widget_->window();
    Raise(window);
    window->activateWindow();
    return true;
}

void Wnd::SetCapture() {
    if (widget_ == nullptr) {
        return;
    }
    ReleaseCapture();
    widget_->grabMouse();
}

void Wnd::ReleaseCapture() {
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
}

Wnd Wnd::GetCapture() { return Wnd(QWidget::mouseGrabber()); }

Wnd GetForegroundWindow() {
    if (QCoreApplication::instance() == nullptr) {
        return Wnd();
    }
    return Wnd(QApplication::activeWindow());
}

bool operator==(const Icon& a, const Icon& b) noexcept {
    if (a.IsNull() || b.IsNull()) {
        return a.IsNull() == b.IsNull();
    }
    return a.icon()->cacheKey() == b.icon()->cacheKey();
}

}  // namespace ui
