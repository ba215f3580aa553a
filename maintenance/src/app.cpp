#include "maintenance/src/app.h"

#include <iostream>

#include "maintenance/single_instance.h"
#include "maintenance/src/sheet.h"
#include "maintenance/strings.h"
#include "platform/error_detail.h"
#include "platform/resources.h"
#include "platform/sysinfo.h"

namespace servicetool {

CServicetoolApp::CServicetoolApp() : wizardkit::WizardApp(qz::res::ThisModule(), std::u16string(kBoxCaption)) {}

CServicetoolApp::~CServicetoolApp() {
    // The process's end would drop the mutex; a test's application object
    // drops it when it goes.
    if (instanceMutex_ != nullptr) {
        win::ReleaseMutex(instanceMutex_);
        win::CloseHandle(instanceMutex_);
    }
}

CServicetoolApp* CServicetoolApp::Current() noexcept {
    return static_cast<CServicetoolApp*>(wizardkit::WizardApp::Current());
}

bool CServicetoolApp::InitInstance() {
    return InitInstance(qz::ProgramFileName(), qz::CommandLineArguments());
}

bool CServicetoolApp::InitInstance(std::u16string_view modulePath, std::span<const std::u16string> arguments) {
    exitCode_ = 0;
    moduleFileName_ = modulePath;
    const wizardkit::StartupChoice choice = wizardkit::ChooseStartup(moduleFileName_, arguments);
    if (choice.demo) SetDemo();
    SetLanguage(choice.language);
    if (choice.languageUnreadable != 0) {
        std::cerr << "servicetool: the interface language cannot be read from the registry, so it is English: "
                  << qz::DescribeError(choice.languageUnreadable) << "\n";
    }

    switch (maintenance::ClaimSingleInstance(&instanceMutex_)) {
        case maintenance::InstanceClaim::First:
            break;
        case maintenance::InstanceClaim::AlreadyRunning:
            wizardkit::ShowWarning(IDS_ALREADY_RUNNING, 0);
            return false;
        case maintenance::InstanceClaim::Failed:
            exitCode_ = 1;
            return false;
    }
    CRuloSheet sheet;
    SetMainWnd(&sheet);
    sheet.DoModal();
    SetMainWnd(nullptr);
    return false;
}

}  // namespace servicetool
