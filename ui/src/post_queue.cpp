// Posted messages: a mutex-guarded FIFO and one pending wake event on the GUI
// thread. The wake runs a batch of messages; while messages remain, another
// wake is already pending, so a modal loop opened by a message's handler goes
// on delivering the rest in order, and paint and timers run between batches.
#include "post_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <deque>
#include <mutex>

#include "dialog_widget.h"

namespace ui::detail {

namespace {

struct Posted {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool toMap;
};

// Messages run per wake before other events get their turn.
constexpr int kBatch = 256;

class PostQueue final : public QObject {
public:
    bool post(const Posted& p) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) {
            return false;
        }
        const std::lock_guard lock(mutex_);
        queue_.push_back(p);
        wakeLocked(app);
        return true;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != kWake) {
            return QObject::event(e);
        }
        {
            const std::lock_guard lock(mutex_);
            wakePending_ = false;
        }
        for (int n = 0; n < kBatch; ++n) {
            Posted p{};
            {
                const std::lock_guard lock(mutex_);
                if (queue_.empty()) {
                    return true;
                }
                p = queue_.front();
                queue_.pop_front();
                if (!queue_.empty()) {
                    wakeLocked(QCoreApplication::instance());
                }
            }
            // A window gone by now drops its message (its handle is unknown).
            if (!p.toMap) {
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
        return q;
    }();
    return *queue;
}

}  // namespace

bool PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool toMap) {
    if (hwnd == nullptr || QCoreApplication::instance() == nullptr) {
        return false;
    }
    return Queue().post({hwnd, message, wParam, lParam, toMap});
}

}  // namespace ui::detail
