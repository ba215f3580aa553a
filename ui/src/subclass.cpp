// Subclassed controls: an event filter turns the control's mouse and key
// events into messages for its replacement procedure; the control's own
// procedure, when the chain reaches it, lets Qt handle the event as usual.
#include "subclass.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include "keys.h"
#include "platform/winerror.h"

namespace ui::detail {

namespace {

constexpr char kWndProcProperty[] = "qz_wndproc";
constexpr char kFilteredProperty[] = "qz_subclassed";

// The message being translated from a Qt event, innermost last: the
// control's own procedure marks it when the chain passes it on.
struct Translating {
    HWND hwnd;
    UINT message;
    bool passedOn;
    Translating* outer;
};
thread_local Translating* t_current = nullptr;

// The procedure every control starts with: its usual behaviour.
LRESULT OwnProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    for (Translating* t = t_current; t != nullptr; t = t->outer) {
        if (t->hwnd == hwnd && t->message == message) {
            t->passedOn = true;
            break;
        }
    }
    return 0;
}

LONG_PTR OwnProcValue() { return reinterpret_cast<LONG_PTR>(&OwnProc); }

WNDPROC ProcOf(const QWidget* w) {
    const QVariant v = w->property(kWndProcProperty);
    return v.isValid() ? reinterpret_cast<WNDPROC>(static_cast<LONG_PTR>(v.toLongLong())) : &OwnProc;
}

WPARAM MouseFlags(const QMouseEvent* e) {
    WPARAM flags = 0;
    if (e->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// The message of a mouse or key event, or 0 for the events not translated.
UINT MessageOf(const QEvent* e, WPARAM& wParam, LPARAM& lParam) {
    switch (e->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto* m = static_cast<const QMouseEvent*>(e);
            const QPoint p = m->position().toPoint();
            wParam = MouseFlags(m);
            lParam = MakeLParam(p.x(), p.y());
            const bool left = m->button() == Qt::LeftButton;
            const bool right = m->button() == Qt::RightButton;
            switch (e->type()) {
                case QEvent::MouseMove: return WM_MOUSEMOVE;
                case QEvent::MouseButtonPress: return left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : 0;
                case QEvent::MouseButtonRelease: return left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : 0;
                default: return left ? WM_LBUTTONDBLCLK : 0;
            }
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const UINT vk = VirtualKey(static_cast<const QKeyEvent*>(e)->key());
            wParam = vk;
            lParam = 0;
            return vk == 0 ? 0 : e->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
        }
        default: return 0;
    }
}

class SubclassFilter final : public QObject {
public:
    SubclassFilter(QWidget* control, HWND hwnd) : QObject(control), hwnd_(hwnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w == nullptr || w != parent()) {
            return false;
        }
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        const UINT message = MessageOf(event, wParam, lParam);
        const WNDPROC proc = ProcOf(w);
        if (message == 0 || proc == &OwnProc) {
            return false;
        }
        Translating t{hwnd_, message, false, t_current};
        t_current = &t;
        proc(hwnd_, message, wParam, lParam);
        t_current = t.outer;
        // Swallowed unless the chain reached the control's own procedure.
        return !t.passedOn;
    }

private:
    HWND hwnd_;
};

}  // namespace

LONG_PTR GetControlWndProc(QWidget* control) {
    if (control == nullptr || control->isWindow()) {
        win::SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return reinterpret_cast<LONG_PTR>(ProcOf(control));
}

LONG_PTR SetControlWndProc(QWidget* control, HWND hwnd, LONG_PTR value) {
    if (control == nullptr || control->isWindow() || value == 0) {
        win::SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    const LONG_PTR previous = reinterpret_cast<LONG_PTR>(ProcOf(control));
    control->setProperty(kWndProcProperty, QVariant::fromValue<qlonglong>(value));
    if (value == OwnProcValue()) {
        SetWindowProc(hwnd, {});
        return previous;
    }
    if (!control->property(kFilteredProperty).toBool()) {
        control->setProperty(kFilteredProperty, true);
        control->installEventFilter(new SubclassFilter(control, hwnd));
        // Moves without a pressed button reach only widgets that track them.
        control->setMouseTracking(true);
    }
    // Messages sent to the control go to its procedure too.
    const auto proc = reinterpret_cast<WNDPROC>(value);
    SetWindowProc(hwnd, [proc](HWND h, UINT m, WPARAM w, LPARAM l) { return proc(h, m, w, l); });
    return previous;
}

}  // namespace ui::detail

namespace ui {

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}

}  // namespace ui
