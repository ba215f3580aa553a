#include "firmware/updater/app.h"

#include "firmware/updater/sheet.h"
#include "firmware/updater/strings.h"
#include "platform/resources.h"
#include "platform/sysinfo.h"
#include "platform/winerror.h"
#include "ui/hooks.h"

namespace fwupdate {

CFwupdateApp::CFwupdateApp() : wizardkit::WizardApp(qz::res::ThisModule(), std::u16string(kBoxCaption)) {}

CFwupdateApp::~CFwupdateApp() {
    // The process's end would drop the mutex; a test's application object
    // drops it when it goes.
    if (instanceMutex_ != nullptr) {
        win::ReleaseMutex(instanceMutex_);
        win::CloseHandle(instanceMutex_);
    }
}

CFwupdateApp* CFwupdateApp::Current() noexcept { return static_cast<CFwupdateApp*>(wizardkit::WizardApp::Current()); }

bool IsDemoMode() {
    const CFwupdateApp* app = CFwupdateApp::Current();
    return app != nullptr && app->IsDemo();
}

bool CFwupdateApp::IsOverrideKeyDown() {
    const auto down = [](int vk) { return (ui::GetKeyState(vk) & 0x8000) != 0; };
    return down(ui::VK_CONTROL) && down(ui::VK_SHIFT);
}

bool CFwupdateApp::InitInstance() { return InitInstance(qz::ProgramFileName(), qz::CommandLineArguments()); }

bool CFwupdateApp::InitInstance(std::u16string_view modulePath, std::span<const std::u16string> arguments) {
    exitCode_ = 0;
    // Demo mode from "-demo" in the arguments or "demo" in the file name, the
    // language from the file name or the settings.
    const wizardkit::StartupChoice choice = wizardkit::ChooseStartup(modulePath, arguments);
    if (choice.demo) SetDemo();
    SetLanguage(choice.language);

    // One copy at a time: the mutex is owned and stays open for the life of
    // the process. A kernel object of another kind under the name gives no
    // handle: the program ends without a word.
    win::HANDLE mutex = win::CreateMutexW(nullptr, 1, kInstanceMutexName);
    if (mutex == nullptr) {
        exitCode_ = 1;
        return false;
    }
    if (win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
        win::CloseHandle(mutex);
        wizardkit::ShowWarning(IDS_ALREADY_RUNNING, 0);
        return false;
    }
    instanceMutex_ = mutex;

    CFirmUpSheet sheet;
    SetMainWnd(&sheet);
    sheet.DoModal();
    SetMainWnd(nullptr);
    return false;
}

}  // namespace fwupdate
