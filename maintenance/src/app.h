// servicetool's application object: demo mode and interface language from
// the program's name and command line, one copy per user, the wizard sheet.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/sync.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

// The caption of every message box of the program.
inline constexpr std::u16string_view kBoxCaption = u"QZK-8n Maintenance";

class CServicetoolApp : public wizardkit::WizardApp {
public:
    CServicetoolApp();
    ~CServicetoolApp() override;

    // Decides demo mode and the language, claims the single-instance mutex
    // and runs the wizard sheet modally. Always false: the program ends when
    // the sheet closes. ExitCode() tells how it ended.
    bool InitInstance();
    // The same for a program at `modulePath` started with `arguments` (the
    // program's path first).
    bool InitInstance(std::u16string_view modulePath, std::span<const std::u16string> arguments);
    // 0 after the sheet or the "already started" box; 1 when the mutex could
    // not be made.
    int ExitCode() const noexcept { return exitCode_; }

    const std::u16string& ModuleFileName() const noexcept { return moduleFileName_; }

    // The application object that now lives (the program's one, or a test's).
    static CServicetoolApp* Current() noexcept;

private:
    std::u16string moduleFileName_;
    win::HANDLE instanceMutex_ = nullptr;
    int exitCode_ = 0;
};

}  // namespace servicetool
