// fwupdate's application object: demo mode and interface language from the
// program's name and command line, one copy at a time, the wizard sheet.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/sync.h"
#include "wizardkit/wizardkit.h"

namespace fwupdate {

// The caption of every message box of the program.
inline constexpr std::u16string_view kBoxCaption = u"QZK-8n Firmware Update";
// The named mutex that keeps a second copy from running.
inline constexpr char16_t kInstanceMutexName[] = u"QZK8nUPDATE";

class CFwupdateApp : public wizardkit::WizardApp {
public:
    CFwupdateApp();
    ~CFwupdateApp() override;

    // Decides demo mode and the language, claims the single-instance mutex
    // and runs the wizard sheet modally. Always false: the program ends when
    // the sheet closes, whatever closed it.
    bool InitInstance();
    // The same for a program at `modulePath` started with `arguments` (the
    // program's path first).
    bool InitInstance(std::u16string_view modulePath, std::span<const std::u16string> arguments);
    // 0 after the sheet or the "already started" box; 1 when the mutex could
    // not be made.
    int ExitCode() const noexcept { return exitCode_; }

    // Ctrl and Shift both held at the moment of the call (at the input event
    // being handled).
    static bool IsOverrideKeyDown();

    // The application object that now lives (the program's one, or a test's).
    static CFwupdateApp* Current() noexcept;

private:
    win::HANDLE instanceMutex_ = nullptr;
    int exitCode_ = 0;
};

// Demo mode of the current application object (false without one).
bool IsDemoMode();

}  // namespace fwupdate
