// Posted messages: a mutex-guarded FIFO and one pending wake event on the GUI
// thread. The wake runs a batch of messages; while messages remain, another
// wake is already pending, so a modal loop opened by a message's handler goes
// on delivering the rest in order, and paint and timers run between batches.
//
// Any thread may post, also while the application goes away: the queue is
// open only from the GUI's start on its thread until the application's
// destructor begins (a post routine closes it, under the queue's lock). A post
// from another thread therefore reaches a live application or fails; it never
// touches one being destroyed, nor makes Qt objects of its own.
#include "post_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

// The queue, published once made on the GUI thread; posting threads and the
// GUI thread read it before the queue's members.
class PostQueue;
std::atomic<PostQueue*> gQueue{nullptr};
// The thread the queue was opened on: the GUI thread.
std::atomic<std::thread::id> gGuiThread{};

class PostQueue final : public QObject {
public:
    bool post(Posted p) {
        const std::lock_guard lock(mutex_);
        if (!open_) {
            return false;
        }
        queue_.push_back(std::move(p));
        wakeLocked();
        return true;
    }

    // On the GUI thread, the application alive. Messages left from an
    // earlier application run in this one.
    void open() {
        const std::lock_guard lock(mutex_);
        if (open_) {
            return;
        }
        open_ = true;
        qAddPostRoutine(&CloseQueue);
        if (!queue_.empty()) {
            wakeLocked();
        }
    }

    // First in the application's destructor: a wake event not yet delivered
    // goes with the application.
    void close() {
        const std::lock_guard lock(mutex_);
        open_ = false;
        wakePending_ = false;
    }

    // Takes the messages `message` for `hwnd` out of the queue, in their
    // order; the others keep their places.
    std::vector<Posted> take(HWND hwnd, UINT message) {
        const std::lock_guard lock(mutex_);
        std::vector<Posted> taken;
        std::deque<Posted> kept;
        for (Posted& p : queue_) {
            if (!p.call && p.hwnd == hwnd && p.message == message) {
                taken.push_back(std::move(p));
            } else {
                kept.push_back(std::move(p));
            }
        }
        queue_.swap(kept);
        return taken;
    }

    // Runs one message taken from the queue.
    static void Deliver(const Posted& p) {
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
                    wakeLocked();
                }
            }
            Deliver(p);
        }
        return true;
    }

private:
    static inline const auto kWake = static_cast<QEvent::Type>(QEvent::User + 0x5153);

    // Open: the application is alive for as long as the lock is held.
    void wakeLocked() {
        if (wakePending_) {
            return;
        }
        wakePending_ = true;
        QCoreApplication::postEvent(this, new QEvent(kWake));
    }

    static void CloseQueue() {
        if (PostQueue* q = gQueue.load()) {
            q->close();
        }
    }

    std::mutex mutex_;
    std::deque<Posted> queue_;
    bool open_ = false;
    bool wakePending_ = false;
};

bool Post(Posted p) {
    PostQueue* q = gQueue.load();
    return q != nullptr && q->post(std::move(p));
}

}  // namespace

void OpenPostQueue() {
    // Made once, on the GUI thread; never destroyed, as a posting thread may
    // outlast every application.
    static PostQueue* const queue = [] {
        auto* q = new PostQueue;
        gGuiThread = std::this_thread::get_id();
        gQueue = q;
        return q;
    }();
    queue->open();
}

bool OnGuiThread() { return gGuiThread.load() == std::this_thread::get_id(); }

bool IsPostQueue(const QObject* object) { return object != nullptr && object == gQueue.load(); }

bool PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool toMap) {
    return hwnd != nullptr && Post({hwnd, message, wParam, lParam, toMap, {}});
}

bool PostCall(std::function<void()> call) { return Post({nullptr, 0, 0, 0, false, std::move(call)}); }

std::size_t DropPosted(HWND hwnd, UINT message) {
    PostQueue* q = gQueue.load();
    return q != nullptr ? q->take(hwnd, message).size() : 0;
}

std::size_t DeliverPostedNow(HWND hwnd, UINT message) {
    PostQueue* q = gQueue.load();
    if (q == nullptr) {
        return 0;
    }
    const std::vector<Posted> taken = q->take(hwnd, message);
    for (const Posted& p : taken) {
        PostQueue::Deliver(p);
    }
    return taken.size();
}

}  // namespace ui::detail
