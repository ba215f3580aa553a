// Per-thread WH_MOUSE hooks: the chains, and an application event filter
// that turns Qt's mouse events into hook calls.
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "ui/hooks.h"
#include "post_queue.h"

namespace ui {

namespace {

struct Hook {
    std::uintptr_t number;
    HOOKPROC proc;
};

struct Chains {
    std::mutex mutex;
    std::map<std::uint32_t, std::vector<Hook>> byThread;  // oldest first
    std::uintptr_t next = 0x20000;
    int total = 0;
};

Chains& AllChains() {
    static Chains* const chains = new Chains;
    return *chains;
}

// Watches the application's mouse events while any hook is set.
class MouseFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (detail::IsPostQueue(watched)) {
            return false;
        }
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::Show) {
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                w->setMouseTracking(true);
            }
            return false;
        }
        UINT message = 0;
        switch (type) {
            case QEvent::MouseMove: message = WM_MOUSEMOVE; break;
            case QEvent::MouseButtonPress: message = WM_LBUTTONDOWN; break;
            case QEvent::MouseButtonRelease: message = WM_LBUTTONUP; break;
            default: return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (message != WM_MOUSEMOVE && mouse->button() == Qt::RightButton) {
            message = message == WM_LBUTTONDOWN ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        }
        // An event a child leaves goes on to its parents (as a copy): hook
        // it once, for the widget under the mouse.
        const QPointF global = mouse->globalPosition();
        if (last_ != nullptr && last_ != widget && widget->isAncestorOf(last_) && mouse->timestamp() == lastTime_ &&
            global == lastGlobal_ && type == lastType_) {
            return false;
        }
        last_ = widget;
        lastTime_ = mouse->timestamp();
        lastGlobal_ = global;
        lastType_ = type;
        const QPoint p = global.toPoint();
        return RunMouseHooks(message, HwndOf(Wnd(widget)), Point{p.x(), p.y()}) != 0;
    }

private:
    QPointer<QWidget> last_;
    quint64 lastTime_ = 0;
    QPointF lastGlobal_;
    QEvent::Type lastType_ = QEvent::None;
};

MouseFilter* filter = nullptr;

void Watch(bool on) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    if (on && filter == nullptr) {
        filter = new MouseFilter;
        app->installEventFilter(filter);
        for (QWidget* w : QApplication::allWidgets()) {
            w->setMouseTracking(true);
        }
    } else if (!on && filter != nullptr) {
        app->removeEventFilter(filter);
        delete filter;
        filter = nullptr;
    }
}

// The procedure after `from` (older), or the newest for from == 0.
HOOKPROC NextProc(std::uint32_t thread, std::uintptr_t from) {
    Chains& c = AllChains();
    const std::lock_guard lock(c.mutex);
    const auto it = c.byThread.find(thread);
    if (it == c.byThread.end() || it->second.empty()) {
        return nullptr;
    }
    const auto& chain = it->second;
    if (from == 0) {
        return chain.back().proc;
    }
    for (std::size_t i = chain.size(); i-- > 0;) {
        if (chain[i].number == from) {
            return i > 0 ? chain[i - 1].proc : nullptr;
        }
    }
    return nullptr;
}

std::uintptr_t NumberOfNewest(std::uint32_t thread) {
    Chains& c = AllChains();
    const std::lock_guard lock(c.mutex);
    const auto it = c.byThread.find(thread);
    return it == c.byThread.end() || it->second.empty() ? 0 : it->second.back().number;
}

}  // namespace

std::uint32_t GetCurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, void*, std::uint32_t threadId) {
    if (idHook != WH_MOUSE || proc == nullptr || threadId != GetCurrentThreadId()) {
        return nullptr;
    }
    Chains& c = AllChains();
    std::uintptr_t number = 0;
    {
        const std::lock_guard lock(c.mutex);
        number = c.next;
        c.next += 4;
        c.byThread[threadId].push_back({number, proc});
        ++c.total;
    }
    Watch(true);
    return reinterpret_cast<HHOOK>(number);
}

bool UnhookWindowsHookEx(HHOOK hook) {
    const auto number = reinterpret_cast<std::uintptr_t>(hook);
    Chains& c = AllChains();
    bool none = false;
    {
        const std::lock_guard lock(c.mutex);
        bool found = false;
        for (auto& [thread, chain] : c.byThread) {
            const auto it = std::find_if(chain.begin(), chain.end(), [number](const Hook& h) { return h.number == number; });
            if (it != chain.end()) {
                chain.erase(it);
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
        none = --c.total == 0;
    }
    if (none) {
        Watch(false);
    }
    return true;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    const HOOKPROC next = NextProc(GetCurrentThreadId(), reinterpret_cast<std::uintptr_t>(hook));
    return next == nullptr ? 0 : next(code, wParam, lParam);
}

LRESULT RunMouseHooks(UINT message, HWND over, Point pt, std::uintptr_t extraInfo) {
    const std::uint32_t thread = GetCurrentThreadId();
    if (NumberOfNewest(thread) == 0) {
        return 0;
    }
    MOUSEHOOKSTRUCT info{pt, over, over != nullptr ? HTCLIENT : HTNOWHERE, extraInfo};
    const HOOKPROC newest = NextProc(thread, 0);
    return newest == nullptr ? 0 : newest(HC_ACTION, message, reinterpret_cast<LPARAM>(&info));
}

}  // namespace ui
