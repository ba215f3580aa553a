#include "dialog_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialog_access.h"
#include "keys.h"
#include "qt_text.h"
#include "widgets.h"

namespace ui::detail {

namespace {

WPARAM MouseFlags(const QMouseEvent* event) {
    WPARAM flags = 0;
    if (event->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
    if (event->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

LPARAM MousePoint(const QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    return MakeLParam(p.x(), p.y());
}

}  // namespace

DialogWidget* DialogOf(const QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    // The nearest dialog up the tree: a page embedded in a sheet is a
    // dialog without being a window of its own.
    DialogWidget* d = nullptr;
    for (const QWidget* w = widget; w != nullptr && d == nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        d = dynamic_cast<DialogWidget*>(const_cast<QWidget*>(w));
    }
    if (d == nullptr || DialogAccess::Dying(d->dialog())) {
        return nullptr;
    }
    return d;
}

DialogWidget::DialogWidget(Dialog& dialog, QWidget* parent) : QWidget(parent, Qt::Dialog), dialog_(dialog) {
    setMouseTracking(true);
    installEventFilter(this);
}

void DialogWidget::watchKeys(QWidget* control) { control->installEventFilter(this); }

bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return QWidget::eventFilter(watched, event);
    }
    // A key a control leaves goes on to its parents: translate it once.
    if (event == lastKey_ && event->type() == lastKeyType_) {
        return false;
    }
    lastKey_ = event;
    lastKeyType_ = event->type();
    return handleKey(static_cast<QKeyEvent*>(event), qobject_cast<QWidget*>(watched));
}

bool DialogWidget::handleKey(QKeyEvent* event, QWidget* receiver) {
    const UINT vk = VirtualKey(event->key());
    const bool down = event->type() == QEvent::KeyPress;
    if (vk != 0 && DialogAccess::PreTranslate(dialog_, down ? WM_KEYDOWN : WM_KEYUP, vk)) {
        return true;
    }
    if (!down) {
        return false;
    }
    if (event->key() == Qt::Key_Escape) {
        dialog_.SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), IDCANCEL);
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The receiver of a key is the focused widget.
        QWidget* focus = receiver;
        if (qobject_cast<QPlainTextEdit*>(focus) != nullptr) {
            return false;  // a multi-line edit takes its own Enter
        }
        // The focused push button, else the enabled default button, else IDOK.
        if (auto* button = qobject_cast<QPushButton*>(focus); button != nullptr && button->window() == this) {
            if (button->isEnabled()) {
                button->click();
            }
            return true;
        }
        for (auto* button : findChildren<QPushButton*>()) {
            if (button->property(kDefaultProperty).toBool()) {
                if (button->isEnabled() && button->isVisibleTo(this)) {
                    const int id = ControlId(button);
                    dialog_.SendMessage(WM_COMMAND, MakeWParam(static_cast<unsigned>(id), BN_CLICKED), id);
                }
                return true;
            }
        }
        dialog_.SendMessage(WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), IDOK);
        return true;
    }
    return false;
}

void DialogWidget::paintEvent(QPaintEvent*) {
    painting_ = true;
    dialog_.SendMessage(WM_PAINT, 0, 0);
    painting_ = false;
}

void DialogWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const WPARAM type = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    dialog_.SendMessage(WM_SIZE, type, MakeLParam(width(), height()));
}

void DialogWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dialog_.SendMessage(WM_LBUTTONDOWN, MouseFlags(event), MousePoint(event));
    } else if (event->button() == Qt::RightButton) {
        dialog_.SendMessage(WM_RBUTTONDOWN, MouseFlags(event), MousePoint(event));
    }
}

void DialogWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dialog_.SendMessage(WM_LBUTTONUP, MouseFlags(event), MousePoint(event));
    } else if (event->button() == Qt::RightButton) {
        dialog_.SendMessage(WM_RBUTTONUP, MouseFlags(event), MousePoint(event));
    }
}

void DialogWidget::mouseMoveEvent(QMouseEvent* event) {
    dialog_.SendMessage(WM_MOUSEMOVE, MouseFlags(event), MousePoint(event));
}

void DialogWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dialog_.SendMessage(WM_LBUTTONDBLCLK, MouseFlags(event), MousePoint(event));
    }
}

void DialogWidget::closeEvent(QCloseEvent* event) {
    // The close box: the dialog decides (by default OnCancel ends it).
    event->ignore();
    dialog_.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
    const auto& items = dialog_.GetSystemMenu().Items();
    if (items.empty()) {
        event->ignore();
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& item : items) {
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
            continue;
        }
        const UINT id = item.id;
        QAction* action = menu->addAction(ToQString(item.text));
        connect(action, &QAction::triggered, this, [this, id] { dialog_.PostMessage(WM_SYSCOMMAND, id, 0); });
    }
    // Not exec(): the menu must not hold a loop of its own.
    menu->popup(event->globalPos());
    event->accept();
}

void DialogWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptDrops() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void DialogWidget::dropEvent(QDropEvent* event) {
    std::vector<std::u16string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(FromQString(url.toLocalFile()));
        }
    }
    if (!paths.empty()) {
        event->acceptProposedAction();
        dialog_.DropFiles(paths);
    }
}

}  // namespace ui::detail
