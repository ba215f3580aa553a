// Subclassed controls: an event filter turns the control's mouse and key
// events into messages for its replacement procedure; the control's own
// procedure, when the chain reaches it, lets Qt handle the event as usual.
// A key that types something is WM_KEYDOWN, then one WM_CHAR per UTF-16
// unit typed; a procedure may drop a character or pass on another one.
#include "subclass.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <string>

#include "dialog_widget.h"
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
    WPARAM passedWParam = 0;  // what reached the control's own procedure
};
thread_local Translating* t_current = nullptr;

// The procedure every control starts with: its usual behaviour.
LRESULT OwnProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    for (Translating* t = t_current; t != nullptr; t = t->outer) {
        if (t->hwnd == hwnd && t->message == message) {
            t->passedOn = true;
            t->passedWParam = wParam;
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

// The UTF-16 units a key press types, as WM_CHAR carries them: Ctrl with a
// letter types its control character (Ctrl+V is 0x16), Backspace 0x08. Tab,
// Enter and Esc type nothing here: they stay the dialog's keys. Keys that
// type nothing (arrows, Delete) give none.
std::u16string TypedUnits(const QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
        return std::u16string(1, static_cast<char16_t>(key - Qt::Key_A + 1));
    }
    switch (key) {
        case Qt::Key_Backspace: return u"\b";
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Delete: return {};
        default: break;
    }
    std::u16string units;
    for (const QChar c : e->text()) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) {
            units.push_back(c.unicode());
        }
    }
    return units;
}

class SubclassFilter final : public QObject {
public:
    SubclassFilter(QWidget* control, HWND hwnd) : QObject(control), hwnd_(hwnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w == nullptr || w != parent() || retyping_) {
            return false;
        }
        const WNDPROC proc = ProcOf(w);
        if (proc == &OwnProc) {
            return false;
        }
        if (event->type() == QEvent::InputMethod) {
            const auto* im = static_cast<QInputMethodEvent*>(event);
            if (im->commitString().isEmpty()) {
                return false;
            }
            const std::u16string typed(reinterpret_cast<const char16_t*>(im->commitString().utf16()),
                                       static_cast<std::size_t>(im->commitString().size()));
            return TranslateCharacters(w, proc, typed, im->preeditString());
        }
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        const UINT message = MessageOf(event, wParam, lParam);
        // Swallowed unless the chain reached the control's own procedure.
        if (message != 0 && !Run(proc, message, wParam, lParam).passedOn) {
            return true;
        }
        // A key without a virtual-key code here ('_', 'ä') still types.
        if (event->type() == QEvent::KeyPress) {
            const std::u16string typed = TypedUnits(static_cast<QKeyEvent*>(event));
            if (!typed.empty()) {
                return TranslateCharacters(w, proc, typed, QString());
            }
        }
        return false;
    }

private:
    Translating Run(WNDPROC proc, UINT message, WPARAM wParam, LPARAM lParam) {
        Translating t{hwnd_, message, false, t_current};
        t_current = &t;
        proc(hwnd_, message, wParam, lParam);
        t_current = t.outer;
        return t;
    }

    // One WM_CHAR per typed unit. When every unit reaches the control's own
    // procedure unchanged the event goes on as it is (false); otherwise what
    // came through is typed in its place (printable characters only) and
    // the event is swallowed (true).
    bool TranslateCharacters(QWidget* w, WNDPROC proc, const std::u16string& typed, const QString& preedit) {
        std::u16string through;
        bool changed = false;
        for (const char16_t unit : typed) {
            const Translating t = Run(proc, WM_CHAR, unit, 0);
            if (!t.passedOn) {
                changed = true;
                continue;
            }
            const auto passed = static_cast<char16_t>(t.passedWParam);
            changed = changed || passed != unit;
            if (passed >= 0x20 && passed != 0x7F) {
                through.push_back(passed);
            }
        }
        if (!changed) {
            return false;
        }
        if (!through.empty() || !preedit.isEmpty()) {
            QInputMethodEvent retyped(preedit, {});
            retyped.setCommitString(QString(reinterpret_cast<const QChar*>(through.data()),
                                            static_cast<qsizetype>(through.size())));
            retyping_ = true;
            QCoreApplication::sendEvent(w, &retyped);
            retyping_ = false;
        }
        return true;
    }

    HWND hwnd_;
    bool retyping_ = false;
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
        // The dialog sees the control's keys and button releases first
        // (PreTranslateMessage, then Enter and Esc), the procedure after it:
        // the filter installed last runs first.
        if (DialogWidget* dialog = DialogOf(control)) {
            dialog->watchKeys(control);
        }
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
