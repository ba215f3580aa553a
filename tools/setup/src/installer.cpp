// The run's order, the port monitor and the error box.
#include "installer.h"

#include <cstdio>
#include <filesystem>

#include "app.h"
#include "copying_dlg.h"
#include "names.h"
#include "old_packages.h"
#include "platform/fileops.h"
#include "platform/root.h"
#include "ui/modal.h"
#include "ver_info.h"

namespace drvsetup {

// By default, calls reach the system's loader and rundll32.
CInstaller::CInstaller(CZanfoldApp& app, SystemCalls calls) : app_(app), calls_(std::move(calls)) {}

int CInstaller::Run() {
    // Runs first because it forms the two paths that InstallPort copies from; its result decides
    // whether the driver is installed.
    const int portFiles = CheckPortFiles();

    progress_ = new CCopyingDlg(app_);
    // When Create fails, the object is deleted here, and the run goes on without a progress
    // window.
    if (progress_->Create()) {
        // Disabled, so the progress window takes no input while the installer works.
        progress_->EnableWindow(false);
    } else {
        delete progress_;
        progress_ = nullptr;
    }

    UninstallOldDrivers();

    bool moved = false;
    bool hasFilePrinter = false;
    FindQZFPrinter(&moved, &hasFilePrinter);

    // Flushes every C output stream before the port and driver steps.
    std::fflush(nullptr);

    int code = 0;
    if (!InstallPort()) {
        code = kPortFailed;
    } else if (portFiles == 0) {
        code = InstallDriver();
    }

    // A failure to move parked printers back replaces any earlier code; a new printer is added
    // only when no step has failed and no file printer existed.
    if (moved && !SetPrinterPort()) {
        code = kMoveBackFailed;
    } else if (code >= 0 && !hasFilePrinter && !AddNewQZFPrinter2()) {
        code = kAddPrinterFailed;
    }

    if (progress_ != nullptr) {
        // progress_ is cleared before DestroyWindow, because PostNcDestroy deletes the object.
        CCopyingDlg* progress = progress_;
        progress_ = nullptr;
        progress->EnableWindow(true);
        progress->DestroyWindow();  // deletes it
    }

    // Only a negative code shows the box and marks errorShown.
    if (code < 0) ShowInstallError(code);
    return code;
}

int CInstaller::CheckPortFiles() {
    // With 0, the call returns the size needed including the terminator; the second call returns
    // the length without it.
    const win::DWORD size = win::GetCurrentDirectoryW(0, nullptr);
    std::u16string current(size, u'\0');
    const win::DWORD length = size == 0 ? 0 : win::GetCurrentDirectoryW(size, current.data());
    // Example: for "C:\a" the size is 5 and the length 4, so the string keeps 4 characters; a
    // failure, or a length not below the size, leaves an empty directory.
    current.resize(length < size ? length : 0);
    portUiPath_ = current + u"\\FPort\\" + std::u16string(kMonitorUiLibrary);
    portMonPath_ = current + u"\\FPort\\" + std::u16string(kMonitorLibrary);
    std::error_code ec;
    // The error_code overload makes a failing check count as missing instead of throwing.
    return std::filesystem::exists(qz::OsPath(portMonPath_), ec) ? 0 : -1;
}

void CInstaller::UninstallOldDrivers() { UninstallOldPackages(); }

bool CInstaller::InstallPort() {
    // A monitor that is not installed yet is expected; any other error is shown, but the
    // installation goes on.
    if (!win::DeleteMonitorW(nullptr, kEnvironment.data(), kPortName.data())) {
        const std::uint32_t error = win::GetLastError();
        if (error != win::ERROR_UNKNOWN_PRINT_MONITOR) ShowApiError(u"InstallPort:DeleteMonitor", error);
    }
    const std::u16string system = win::GetSystemDirectory();
    struct Copy {
        const std::u16string& source;
        std::u16string_view name;
        const char16_t* step;
    };
    for (const Copy& c : {Copy{portMonPath_, kMonitorLibrary, u"InstallPort:CopyFile1"},
                          Copy{portUiPath_, kMonitorUiLibrary, u"InstallPort:CopyFile2"}}) {
        const std::u16string target = system + u"\\" + std::u16string(c.name);
        // The attributes are reset so that a read-only target can be overwritten.
        win::SetFileAttributesW(target.c_str(), win::FILE_ATTRIBUTE_NORMAL);
        // A file is copied only when IsNewerFile holds; a failed copy shows the error and ends the
        // port step.
        if (IsNewerFile(c.source, target) && !win::CopyFileW(c.source.c_str(), target.c_str(), 0)) {
            ShowApiError(c.step, win::GetLastError());
            return false;
        }
        win::SetFileAttributesW(target.c_str(), win::FILE_ATTRIBUTE_NORMAL);
    }
    const win::MONITOR_INFO_2W monitor{std::u16string(kPortName), std::u16string(kEnvironment),
                                       std::u16string(kMonitorLibrary)};
    if (!win::AddMonitorW(nullptr, 2, monitor)) {
        ShowApiError(u"InstallPort:AddMonitor", win::GetLastError());
        return false;
    }
    return true;
}

void CInstaller::ShowInstallError(int code) {
    if (code >= 0) return;
    std::u16string text = app_.LangString(IDS_INSTALL_FAILED);
    // Example: code -4 adds "  (-4)  " and a blank line between the two strings.
    const std::string number = "  (" + std::to_string(code) + ")  \n\n";
    text.append(number.begin(), number.end());
    text += app_.LangString(IDS_INSTALL_AGAIN);
    ui::MessageBox(nullptr, text, app_.LangString(IDS_ERROR_CAPTION), ui::MB_OK | ui::MB_ICONERROR);
    errorShown_ = true;
}

}  // namespace drvsetup
