// HWND-style handles: a table from handle numbers to guarded widgets, the
// message routing and the window calls of plain dialog procedures.
#include "ui/hwnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <mutex>
#include <unordered_map>

#include "dialog_widget.h"
#include "post_queue.h"
#include "platform/winerror.h"
#include "qt_text.h"
#include "static_label.h"
#include "subclass.h"
#include "ui/app.h"
#include "widgets.h"

namespace ui {

namespace {

constexpr char kUserDataProperty[] = "qz_userdata";
constexpr char kExStyleProperty[] = "qz_exstyle";
constexpr char kMsgResultProperty[] = "qz_msgresult";

// Handle numbers start well above 0 and never repeat within a process.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, QPointer<QWidget>> widgets;
    std::unordered_map<const QWidget*, std::uintptr_t> handles;
    std::unordered_map<std::uintptr_t, WindowProc> procs;
    std::uintptr_t next = 0x10000;
};

HandleTable& Table() {
    static HandleTable* const table = new HandleTable;  // outlives every widget
    return *table;
}

std::uintptr_t Number(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }
HWND Handle(std::uintptr_t number) { return reinterpret_cast<HWND>(number); }

QWidget* Lookup(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    HandleTable& t = Table();
    const std::lock_guard lock(t.mutex);
    const auto it = t.widgets.find(Number(hwnd));
    return it == t.widgets.end() ? nullptr : it->second.data();
}

QWidget* LookupOrFail(HWND hwnd) {
    QWidget* w = Lookup(hwnd);
    if (w == nullptr) {
        win::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return w;
}

HWND HandleOf(QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    HandleTable& t = Table();
    std::unique_lock lock(t.mutex);
    if (const auto it = t.handles.find(widget); it != t.handles.end()) {
        return Handle(it->second);
    }
    const std::uintptr_t number = t.next;
    t.next += 4;
    t.widgets.emplace(number, QPointer<QWidget>(widget));
    t.handles.emplace(widget, number);
    lock.unlock();
    // The widget's address may come back for another widget: forget it (the
    // number stays unknown for good).
    QObject::connect(widget, &QObject::destroyed, [number, widget] {
        HandleTable& table = Table();
        const std::lock_guard guard(table.mutex);
        table.widgets.erase(number);
        table.handles.erase(widget);
        table.procs.erase(number);
    });
    return Handle(number);
}

}  // namespace

HWND HwndOf(const Wnd& wnd) { return HandleOf(wnd.widget()); }

Wnd FromHandle(HWND hwnd) { return Wnd(Lookup(hwnd)); }

bool IsWindow(HWND hwnd) { return Lookup(hwnd) != nullptr; }

void SetWindowProc(HWND hwnd, WindowProc proc) {
    if (Lookup(hwnd) == nullptr) {
        return;
    }
    HandleTable& t = Table();
    const std::lock_guard lock(t.mutex);
    t.procs[Number(hwnd)] = std::move(proc);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* w = LookupOrFail(hwnd);
    if (w == nullptr) {
        return 0;
    }
    WindowProc proc;
    {
        HandleTable& t = Table();
        const std::lock_guard lock(t.mutex);
        if (const auto it = t.procs.find(Number(hwnd)); it != t.procs.end()) {
            proc = it->second;  // a copy: the procedure may replace itself
        }
    }
    if (proc) {
        return proc(hwnd, message, wParam, lParam);
    }
    if (auto* d = dynamic_cast<detail::DialogWidget*>(w)) {
        return d->dialog().SendMessage(message, wParam, lParam);
    }
    return 0;
}

bool PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The handle is looked up only on the GUI thread, when the message runs.
    return detail::PostToWindow(hwnd, message, wParam, lParam);
}

namespace {
// WS_EX_TOPMOST: a top-level window kept on top (SetWindowPos HWND_TOPMOST).
constexpr std::uint32_t kExTopmost = 0x00000008;

LONG_PTR TopmostBit(const QWidget* w) {
    return w->isWindow() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? static_cast<LONG_PTR>(kExTopmost) : 0;
}
}  // namespace

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    QWidget* w = LookupOrFail(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
        case GWLP_USERDATA: return static_cast<LONG_PTR>(w->property(kUserDataProperty).toLongLong());
        case GWL_EXSTYLE: {
            const QVariant v = w->property(kExStyleProperty);
            if (v.isValid()) {
                return (static_cast<LONG_PTR>(v.toLongLong()) & ~static_cast<LONG_PTR>(kExTopmost)) | TopmostBit(w);
            }
            const bool help = w->isWindow() && w->windowFlags().testFlag(Qt::WindowContextHelpButtonHint);
            return (help ? static_cast<LONG_PTR>(WS_EX_CONTEXTHELP) : 0) | TopmostBit(w);
        }
        case DWLP_MSGRESULT: return static_cast<LONG_PTR>(w->property(kMsgResultProperty).toLongLong());
        case GWLP_WNDPROC: return detail::GetControlWndProc(w);
        default: win::SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    QWidget* w = LookupOrFail(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if (index == GWLP_WNDPROC) {
        return detail::SetControlWndProc(w, hwnd, value);
    }
    const char* name = nullptr;
    switch (index) {
        case GWLP_USERDATA: name = kUserDataProperty; break;
        case GWL_EXSTYLE: name = kExStyleProperty; break;
        case DWLP_MSGRESULT: name = kMsgResultProperty; break;
        default: win::SetLastError(ERROR_INVALID_INDEX); return 0;
    }
    const LONG_PTR previous = GetWindowLongPtrW(hwnd, index);
    w->setProperty(name, QVariant::fromValue<qlonglong>(value));
    return previous;
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    QWidget* w = LookupOrFail(hwnd);
    if (w == nullptr) {
        return false;
    }
    if ((flags & SWP_FRAMECHANGED) && w->isWindow()) {
        const bool help = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0;
        if (w->windowFlags().testFlag(Qt::WindowContextHelpButtonHint) != help) {
            // Changing a window's flags hides it; it comes back as it was.
            const bool visible = w->isVisible();
            w->setWindowFlag(Qt::WindowContextHelpButtonHint, help);
            if (visible) {
                w->show();
            }
        }
    }
    // HWND_TOPMOST (-1) and HWND_NOTOPMOST (-2) set and clear a top-level
    // window's stays-on-top hint; the window keeps above the others while it
    // has it. HWND_TOP (null) raises, anything else lowers.
    const auto after = reinterpret_cast<std::intptr_t>(insertAfter);
    if ((after == -1 || after == -2) && !(flags & SWP_NOZORDER) && w->isWindow()) {
        const bool topmost = after == -1;
        if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topmost) {
            const bool visible = w->isVisible();
            w->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
            if (visible) {
                w->show();
            }
        }
    }
    const ZOrder z = insertAfter == nullptr || after == -1 || after == -2 ? ZOrder::Top : ZOrder::Bottom;
    Wnd(w).SetWindowPos(z, x, y, cx, cy, flags & ~SWP_FRAMECHANGED);
    return true;
}

HWND GetParent(HWND hwnd) {
    QWidget* w = LookupOrFail(hwnd);
    return w == nullptr ? nullptr : HandleOf(w->parentWidget());
}

HWND GetRootWindow(HWND hwnd) {
    QWidget* w = LookupOrFail(hwnd);
    return w == nullptr ? nullptr : HandleOf(w->window());
}

HWND GetDlgItem(HWND dialog, int id) {
    QWidget* w = LookupOrFail(dialog);
    if (w == nullptr) {
        return nullptr;
    }
    for (QWidget* child : w->findChildren<QWidget*>()) {
        if (detail::ControlId(child) == id && child->property(detail::kIdProperty).isValid()) {
            return HandleOf(child);
        }
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return detail::ControlId(LookupOrFail(hwnd)); }

bool IsChild(HWND parent, HWND child) {
    QWidget* p = Lookup(parent);
    QWidget* c = Lookup(child);
    if (p == nullptr || c == nullptr || p == c) {
        return false;
    }
    return p->isAncestorOf(c);
}

bool GetClientRect(HWND hwnd, Rect* rect) {
    QWidget* w = LookupOrFail(hwnd);
    if (w == nullptr || rect == nullptr) {
        return false;
    }
    *rect = Rect{0, 0, w->width(), w->height()};
    return true;
}

bool GetWindowRect(HWND hwnd, Rect* rect) {
    QWidget* w = LookupOrFail(hwnd);
    if (w == nullptr || rect == nullptr) {
        return false;
    }
    *rect = Wnd(w).GetWindowRect();
    return true;
}

bool ScreenToClient(HWND hwnd, Point* point) {
    QWidget* w = LookupOrFail(hwnd);
    if (w == nullptr || point == nullptr) {
        return false;
    }
    const QPoint p = w->mapFromGlobal(QPoint(point->x, point->y));
    *point = Point{p.x(), p.y()};
    return true;
}

bool ClientToScreen(HWND hwnd, Point* point) {
    QWidget* w = LookupOrFail(hwnd);
    if (w == nullptr || point == nullptr) {
        return false;
    }
    const QPoint p = w->mapToGlobal(QPoint(point->x, point->y));
    *point = Point{p.x(), p.y()};
    return true;
}

bool GetChildRect(HWND child, Rect* rect) {
    QWidget* w = LookupOrFail(child);
    if (w == nullptr || rect == nullptr) {
        return false;
    }
    const QRect g = w->geometry();
    *rect = Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return true;
}

bool ShowWindow(HWND hwnd, int cmd) {
    QWidget* w = LookupOrFail(hwnd);
    return w != nullptr && Wnd(w).ShowWindow(cmd);
}

bool EnableWindow(HWND hwnd, bool enable) {
    QWidget* w = LookupOrFail(hwnd);
    return w != nullptr && Wnd(w).EnableWindow(enable);
}

bool IsWindowEnabled(HWND hwnd) {
    QWidget* w = Lookup(hwnd);
    return w != nullptr && w->isEnabled();
}

bool IsWindowVisible(HWND hwnd) {
    QWidget* w = Lookup(hwnd);
    return w != nullptr && Wnd(w).IsWindowVisible();
}

bool SetWindowTextW(HWND hwnd, std::u16string_view text) {
    QWidget* w = LookupOrFail(hwnd);
    if (w == nullptr) {
        return false;
    }
    Wnd(w).SetWindowText(text);
    return true;
}

bool InvalidateRect(HWND hwnd, const Rect* rect, bool erase) {
    if (!detail::OnGuiThread()) {
        // From another thread: the repaint is queued for the GUI thread, in
        // turn with the messages posted there; the windows are never looked
        // at from here.
        const bool whole = rect == nullptr;
        const Rect r = whole ? Rect{} : *rect;
        return hwnd != nullptr &&
               detail::PostCall([hwnd, whole, r, erase] { InvalidateRect(hwnd, whole ? nullptr : &r, erase); });
    }
    QWidget* w = LookupOrFail(hwnd);
    if (w == nullptr) {
        return false;
    }
    Wnd(w).InvalidateRect(rect, erase);
    return true;
}

bool DestroyWindow(HWND hwnd) {
    QWidget* w = LookupOrFail(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (auto* d = dynamic_cast<detail::DialogWidget*>(w)) {
        d->dialog().DestroyWindow();
    } else {
        delete w;
    }
    return true;
}

bool CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (LookupOrFail(dialog) == nullptr) {
        return false;
    }
    for (int id = first; id <= last; ++id) {
        auto* b = qobject_cast<QAbstractButton*>(Lookup(GetDlgItem(dialog, id)));
        if (b == nullptr || !b->isCheckable()) {
            continue;
        }
        const QSignalBlocker block(b);
        QButtonGroup* group = b->group();
        const bool exclusive = group != nullptr && group->exclusive();
        if (exclusive && id != check) {
            group->setExclusive(false);  // an exclusive group keeps one checked otherwise
        }
        b->setChecked(id == check);
        if (exclusive && id != check) {
            group->setExclusive(true);
        }
    }
    return true;
}

bool CheckDlgButton(HWND dialog, int id, bool checked) {
    auto* b = qobject_cast<QAbstractButton*>(Lookup(GetDlgItem(dialog, id)));
    if (b == nullptr || !b->isCheckable()) {
        return false;
    }
    const QSignalBlocker block(b);
    b->setChecked(checked);
    return true;
}

bool IsDlgButtonChecked(HWND dialog, int id) {
    auto* b = qobject_cast<QAbstractButton*>(Lookup(GetDlgItem(dialog, id)));
    return b != nullptr && b->isChecked();
}

HWND CreateStaticW(HWND parent, std::u16string_view text, std::uint32_t style, int x, int y, int cx, int cy,
                   int id) {
    QWidget* p = LookupOrFail(parent);
    if (p == nullptr) {
        return nullptr;
    }
    auto* label = new detail::StaticLabel(p);
    label->setProperty(detail::kIdProperty, id);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if ((style & SS_TYPEMASK) == SS_BITMAP) {
        label->setScaledContents(true);
    } else {
        label->setText(detail::ToQString(text));
        // Taller than one line: Windows wraps the words.
        label->setWordWrap(cy >= 2 * label->fontMetrics().height());
    }
    label->setGeometry(x, y, cx, cy);
    label->setVisible((style & WS_VISIBLE) != 0);
    return HandleOf(label);
}

void SetDefaultGuiFont(HWND hwnd) {
    QWidget* w = Lookup(hwnd);
    if (w == nullptr) {
        return;
    }
    // 8 points at 96 pixels per inch, scaled like the dialog layout.
    QFont font = w->font();
    font.setPixelSize(std::max(1, static_cast<int>(8.0 * 4.0 / 3.0 * ScreenScale() + 0.5)));
    w->setFont(font);
}

}  // namespace ui
