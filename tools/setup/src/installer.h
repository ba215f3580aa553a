// The installation: the file-output port monitor, the driver package and
// the file-output printer, in the order of Run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/spooler.h"

namespace drvsetup {

class CZanfoldApp;
class CCopyingDlg;

// How the installer reaches the system's own printui.dll and rundll32; tests
// put loaders of their own in.
struct SystemCalls {
    std::function<win::HMODULE(const char16_t*)> loadLibrary = win::LoadSystemLibrary;
    std::function<void*(win::HMODULE, const char*)> getProcAddress = win::GetSystemProcAddress;
    // Runs a program and waits for it: its exit code, or -1 with the last
    // error set when it could not be started.
    std::function<int(const char16_t*, const std::vector<std::u16string>&)> runProgram =
        win::RunSystemProgram;
};

class CInstaller {
public:
    explicit CInstaller(CZanfoldApp& app, SystemCalls calls = {});
    CInstaller(const CInstaller&) = delete;
    CInstaller& operator=(const CInstaller&) = delete;

    // Steps 1 to 9; the run's final code (0, or the negative code shown).
    int Run();

    // 0, or -1 when the port monitor library is missing in the current
    // directory's FPort folder. Forms both paths.
    int CheckPortFiles();
    // Removes the driver packages of earlier installations.
    void UninstallOldDrivers();
    // Parks the family's printers that sit on the file port; the count of
    // the family's printers, or -1.
    int FindQZFPrinter(bool* moved, bool* hasFilePrinter);
    // Sets the printer's port; a printer that cannot be opened counts as done.
    bool FindResetPrinter(const std::u16string& printer, std::u16string_view port);
    bool InstallPort();
    // 0, -4 (not installed after both ways) or -5 (rundll32 not started).
    int InstallDriver();
    // 1 when the driver is installed, 0 when not, -1 on a failure.
    int FindQZDriver();
    // Moves the printers parked by FindQZFPrinter back to the file port.
    bool SetPrinterPort();
    bool AddNewQZFPrinter2();
    void ShowInstallError(int code);

    bool errorShown() const noexcept { return errorShown_; }
    const std::u16string& portMonitorPath() const noexcept { return portMonPath_; }
    const std::u16string& portUiPath() const noexcept { return portUiPath_; }
    // The printers FindQZFPrinter moved to the parking port.
    const std::vector<std::u16string>& parked() const noexcept { return parked_; }

private:
    // The printui way on a worker thread: 0, -6 or -7.
    int RunPrintUiEntry();
    // Waits in steps of 100 ms, pumping messages between them, until
    // `done` holds.
    void WaitPumping(const std::function<bool()>& done);

    CZanfoldApp& app_;
    SystemCalls calls_;
    std::u16string portUiPath_;
    std::u16string portMonPath_;
    bool errorShown_ = false;
    CCopyingDlg* progress_ = nullptr;
    std::vector<std::u16string> parked_;
};

}  // namespace drvsetup
