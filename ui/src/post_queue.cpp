// Posted messages: a mutex-guarded FIFO and one pending wake event on the GUI
// thread. The wake runs a batch of messages; while messages remain, another
// wake is already pending, so a modal loop opened by a message's handler goes
// on delivering the rest in order, and paint and timers run between batches.
#include "post_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "dialog_widget.h"

namespace ui::detail {

namespace {

struct Posted {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool toMap;
    std::function<void()> call;  // set: run in place of a message
};

// Messages run per wake before other events get their turn.
constexpr int kBatch = 256;

// The queue, published once made (perhaps by a posting thread): the GUI
// thread reads it before the queue's members.
std::atomic<const QObject*> gQueue{nullptr};

class PostQueue final : public QObject {
public:
    bool post(Posted p) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) {
            return false;
        }
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(p));
        wakeLocked(app);
        return true;
    }

protected:
    bool event(QEvent* e) override {
        // Not yet published (events while it is made): nothing queued yet.
        if (gQueue.load() != this) {
            return QObject::event(e);
        }
        bool wake = false;
        {
            // The posting thread makes the wake event under the lock; it is
            // read under the lock too.
            const std::lock_guard lock(mutex_);
            wake = e->type() == kWake;
            if (wake) {
                wakePending_ = false;
            }
        }
        if (!wake) {
            return QObject::event(e);
        }
        for (int n = 0; n < kBatch; ++n) {
            Posted p{};
            {
                const std::lock_guard lock(mutex_);
                if (queue_.empty()) {
                    return true;
                }
                p = std::move(queue_.front());
                queue_.pop_front();
                if (!queue_.empty()) {
                    wakeLocked(QCoreApplication::instance());
                }
            }
            // A window gone by now drops its message (its handle is unknown).
            if (p.call) {
                p.call();
            } else if (!p.toMap) {
                if (IsWindow(p.hwnd)) {
                    SendMessageW(p.hwnd, p.message, p.wParam, p.lParam);
                }
            } else if (auto* d = dynamic_cast<DialogWidget*>(FromHandle(p.hwnd).widget())) {
                d->dialog().SendMessage(p.message, p.wParam, p.lParam);
            }
        }
        return true;
    }

private:
    static inline const auto kWake = static_cast<QEvent::Type>(QEvent::User + 0x5153);

    void wakeLocked(QCoreApplication* app) {
        if (wakePending_ || app == nullptr) {
            return;
        }
        wakePending_ = true;
        QCoreApplication::postEvent(this, new QEvent(kWake));
    }

    std::mutex mutex_;
    std::deque<Posted> queue_;
    bool wakePending_ = false;
};

// Made on the first post, once there is an application; it lives on the
// application's thread and outlives every window.
PostQueue& Queue() {
    static PostQueue* const queue = [] {
        auto* q = new PostQueue;
        q->moveToThread(QCoreApplication::instance()->thread());
        gQueue = q;
        return q;
    }();
    return *queue;
}

}  // namespace

bool IsPostQueue(const QObject* object) { return object != nullptr && object == gQueue.load(); }

bool PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool toMap) {
    if (hwnd == nullptr || QCoreApplication::instance() == nullptr) {
        return false;
    }
    return Queue().post({hwnd, message, wParam, lParam, toMap, {}});
}

bool PostCall(std::function<void()> call) {
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    return Queue().post({nullptr, 0, 0, 0, false, std::move(call)});
}

}  // namespace ui::detail
