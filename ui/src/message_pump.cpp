// The thread's message pump outside a modal loop: pending events and posted
// messages, the quit message, the application's idle processing, and the
// pump that keeps the windows painted while work runs elsewhere.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "post_queue.h"
#include "ui/app.h"

namespace ui {

namespace {

// A posted quit stays here until something takes it: PumpMessages only
// looks at it, as a pump that meets WM_QUIT posts it again.
std::atomic<bool> g_quitPending{false};
std::atomic<int> g_quitCode{0};

}  // namespace

void PostQuitMessage(int exitCode) {
    g_quitCode.store(exitCode);
    g_quitPending.store(true);
}

bool IsQuitPending(int* exitCode) {
    const bool pending = g_quitPending.load();
    if (pending && exitCode != nullptr) {
        *exitCode = g_quitCode.load();
    }
    return pending;
}

bool TakeQuitMessage(int* exitCode) {
    if (!g_quitPending.exchange(false)) {
        return false;
    }
    if (exitCode != nullptr) {
        *exitCode = g_quitCode.load();
    }
    return true;
}

bool PumpMessages(WinApp* app) {
    if (IsQuitPending()) {
        return false;
    }
    if (InitGui() == kGuiOk) {
        // Posted messages and due timers, then what they posted in turn.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (IsQuitPending()) {
        return false;
    }
    if (app != nullptr) {
        app->OnIdle(0);
    }
    return true;
}

void RunWhileRepainting(const std::function<void()>& work) {
    if (QCoreApplication::instance() == nullptr || !detail::OnGuiThread()) {
        work();
        return;
    }
    // The pump looks at the work between passes rather than being woken by
    // it: no event crosses the threads, and a pass every 20 ms paints in
    // time.
    constexpr std::chrono::milliseconds kPass{20};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    });
    std::unique_lock lock(mutex);
    while (!finished.wait_for(lock, kPass, [&] { return done; })) {
        lock.unlock();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        lock.lock();
    }
    lock.unlock();
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

bool WinApp::OnIdle(long) { return false; }

}  // namespace ui
