// The process's one QApplication, made by the first GUI call.
#include <QApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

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

// Qt's thread pool, on which its painting fills large areas, names its
// workers so.
constexpr std::string_view kQtWorkerName = "Thread (pooled)";
// How long the end of a session waits for them at most.
constexpr auto kWorkersEndWithin = std::chrono::seconds(2);

// Whether a thread of the process bears that name. Threads come and go
// while the list is read; one that went is no worker any more.
bool QtWorkerAlive() {
    std::error_code error;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
         task.increment(error)) {
        std::ifstream comm(task->path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == kQtWorkerName) {
            return true;
        }
    }
    return false;
}

// The application's destructor waits until the pool's workers have done
// their work, but each worker frees its thread data (Qt's, 152 bytes) only
// as its thread ends, a moment later. A process that went on to its end
// meanwhile would leave that data behind, and leak checks at exit report it:
// the session waits for the workers to be gone.
void WaitForQtWorkers() {
    const auto until = std::chrono::steady_clock::now() + kWorkersEndWithin;
    while (QtWorkerAlive() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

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
        WaitForQtWorkers();
    }
}

std::uint16_t WinApp::GetLanguage() const noexcept { return module_.language(); }

void WinApp::SetLanguage(std::uint16_t language) noexcept { module_.setLanguage(language); }

}  // namespace ui
