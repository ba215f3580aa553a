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
#include <QPointer>
#include <QPushButton>
#include <vector>

#include "dialog_access.h"
#include "keys.h"
#include "keystate.h"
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

DialogWidget::DialogWidget(Dialog& dialog, QWidget* parent, bool child)
    : QWidget(parent, child ? Qt::Widget : Qt::Dialog), dialog_(dialog) {
    setMouseTracking(true);
    installEventFilter(this);
}

void DialogWidget::watchKeys(QWidget* control) { control->installEventFilter(this); }

namespace {

// The key event last translated and the widget it was first seen on: the
// same event reaching an ancestor (a key the control left goes on to its
// parents, each with its dialog's filter) is not translated again.
struct SeenKey {
    const QEvent* event = nullptr;
    int type = 0;
    QPointer<QWidget> first;
};
SeenKey g_seenKey;

// Mouse releases come to each parent as a new event: told apart by time,
// place and button.
struct SeenRelease {
    quint64 timestamp = 0;
    QPointF global;
    int button = 0;
    bool valid = false;
};
SeenRelease g_seenRelease;

bool IsStrictAncestor(const QWidget* ancestor, const QWidget* w) {
    for (const QWidget* p = w != nullptr ? w->parentWidget() : nullptr; p != nullptr; p = p->parentWidget()) {
        if (p == ancestor) {
            return true;
        }
    }
    return false;
}

// The dialogs from the one holding `w` outwards to its top-level window.
std::vector<DialogWidget*> DialogChain(QWidget* w) {
    std::vector<DialogWidget*> chain;
    for (DialogWidget* d = DialogOf(w); d != nullptr;) {
        chain.push_back(d);
        if (d->isWindow()) {
            break;
        }
        d = DialogOf(d->parentWidget());
    }
    return chain;
}

bool PreTranslateChain(const std::vector<DialogWidget*>& chain, UINT message, WPARAM wParam, LPARAM lParam) {
    std::vector<QPointer<DialogWidget>> guarded(chain.begin(), chain.end());
    for (const auto& d : guarded) {
        if (d != nullptr && DialogAccess::PreTranslate(d->dialog(), message, wParam, lParam)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    auto* widget = qobject_cast<QWidget*>(watched);
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        if (event == g_seenKey.event && type == g_seenKey.type && IsStrictAncestor(widget, g_seenKey.first)) {
            return false;
        }
        g_seenKey = {event, type, widget};
        return handleKey(static_cast<QKeyEvent*>(event), widget);
    }
    if (type == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) {
            return false;
        }
        const SeenRelease seen{mouse->timestamp(), mouse->globalPosition(), static_cast<int>(mouse->button()), true};
        if (g_seenRelease.valid && seen.timestamp == g_seenRelease.timestamp && seen.global == g_seenRelease.global &&
            seen.button == g_seenRelease.button) {
            return false;
        }
        g_seenRelease = seen;
        const detail::InputModifiers held(mouse->modifiers());
        const UINT message = mouse->button() == Qt::LeftButton ? WM_LBUTTONUP : WM_RBUTTONUP;
        return PreTranslateChain(DialogChain(widget), message, MouseFlags(mouse), MousePoint(mouse));
    }
    return QWidget::eventFilter(watched, event);
}

bool DialogWidget::handleKey(QKeyEvent* event, QWidget* receiver) {
    const detail::InputModifiers held(event->modifiers());
    const UINT vk = VirtualKey(event->key());
    const bool down = event->type() == QEvent::KeyPress;
    const std::vector<DialogWidget*> chain = DialogChain(receiver);
    if (chain.empty()) {
        return false;
    }
    const QPointer<DialogWidget> top = chain.back();
    if (vk != 0 && PreTranslateChain(chain, down ? WM_KEYDOWN : WM_KEYUP, vk, 0)) {
        return true;
    }
    if (!down || top == nullptr) {
        return false;
    }
    // Enter and Esc belong to the top-level window, once.
    Dialog& dialog = top->dialog();
    if (event->key() == Qt::Key_Escape) {
        dialog.SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), IDCANCEL);
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The receiver of a key is the focused widget.
        QWidget* focus = receiver;
        if (qobject_cast<QPlainTextEdit*>(focus) != nullptr) {
            return false;  // a multi-line edit takes its own Enter
        }
        // The focused push button, else the window's own choice (a wizard's
        // Next or Finish), else the enabled default button, else IDOK.
        if (auto* button = qobject_cast<QPushButton*>(focus); button != nullptr && button->window() == top->window()) {
            if (button->isEnabled()) {
                button->click();
            }
            return true;
        }
        if (DialogAccess::Enter(dialog)) {
            return true;
        }
        for (auto* button : top->findChildren<QPushButton*>()) {
            if (button->property(kDefaultProperty).toBool()) {
                if (button->isEnabled() && button->isVisibleTo(top)) {
                    const int id = ControlId(button);
                    dialog.SendMessage(WM_COMMAND, MakeWParam(static_cast<unsigned>(id), BN_CLICKED), id);
                }
                return true;
            }
        }
        dialog.SendMessage(WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), IDOK);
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
    PlaceOwnScrollBar(this);
    const WPARAM type = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    dialog_.SendMessage(WM_SIZE, type, MakeLParam(width(), height()));
}

void DialogWidget::mousePressEvent(QMouseEvent* event) {
    const detail::InputModifiers held(event->modifiers());
    if (event->button() == Qt::LeftButton) {
        dialog_.SendMessage(WM_LBUTTONDOWN, MouseFlags(event), MousePoint(event));
    } else if (event->button() == Qt::RightButton) {
        dialog_.SendMessage(WM_RBUTTONDOWN, MouseFlags(event), MousePoint(event));
    }
}

void DialogWidget::mouseReleaseEvent(QMouseEvent* event) {
    const detail::InputModifiers held(event->modifiers());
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
