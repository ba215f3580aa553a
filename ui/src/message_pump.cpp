// The thread's message pump outside a modal loop: pending events and posted
// messages, the quit message, and the application's idle processing.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <atomic>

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

bool WinApp::OnIdle(long) { return false; }

}  // namespace ui
