// The process's one QApplication, made by the first GUI call.
#include <QApplication>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/resources.h"
#include "post_queue.h"
#include "script_hook.h"
#include "script_log.h"
#include "ui/app.h"

namespace ui {

namespace {

std::atomic<int> g_lastError{kGuiOk};
std::mutex g_mutex;
QApplication* g_made = nullptr;  // the application InitGui made, if any

bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

int Check() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        if (!HasDisplay()) {
            return kGuiNoDisplay;
        }
        // QApplication keeps references to both for its whole life.
        static int argc = 1;
        static char name[] = "qzk8n";
        static char* argv[] = {name, nullptr};
        // Lives until a GuiSession ends it, else until the process ends:
        // destroying it from a static destructor would run after Qt has
        // dropped globals it made lazily.
        g_made = new QApplication(argc, argv);
        app = g_made;
    }
    if (qobject_cast<QApplication*>(app) == nullptr) {
        return kGuiNoDisplay;  // a core-only application cannot show widgets
    }
    if (app->thread() != QThread::currentThread()) {
        return kGuiOtherThread;
    }
    detail::OpenPostQueue();
    // A run's script and log are there before its first window, or it ends.
    detail::OpenScriptLog();
    detail::ScriptHookFromEnvironment();
    return kGuiOk;
}

}  // namespace

int InitGui() {
    const std::lock_guard lock(g_mutex);
    const int result = Check();
    g_lastError.store(result);
    return result;
}

int LastGuiError() { return g_lastError.load(); }

GuiSession::GuiSession() {
    const std::lock_guard lock(g_mutex);
    const bool had = QCoreApplication::instance() != nullptr;
    status_ = Check();
    g_lastError.store(status_);
    owns_ = status_ == kGuiOk && !had && g_made != nullptr;
}

GuiSession::~GuiSession() {
    if (owns_) {
        const std::lock_guard lock(g_mutex);
        delete g_made;
        g_made = nullptr;
    }
}

std::uint16_t WinApp::GetLanguage() const noexcept { return module_.language(); }

void WinApp::SetLanguage(std::uint16_t language) noexcept { module_.setLanguage(language); }

}  // namespace ui
