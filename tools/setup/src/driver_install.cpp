// The driver package through the system's printer-installation entry: in
// process on a worker thread first, then through rundll32.
#include <atomic>
#include <chrono>
#include <thread>

#include "app.h"
#include "installer.h"
#include "names.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace drvsetup {

namespace {

// rundll32's arguments: the entry, then the command split where it has
// blanks outside quotes, as a command line reaches a program.
std::vector<std::u16string> Rundll32Arguments() {
    std::vector<std::u16string> args{std::u16string(kPrintUiLibrary) + u",PrintUIEntry"};
    std::u16string current;
    bool quoted = false;
    bool any = false;
    for (char16_t c : kInstallCommand) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c == u' ' && !quoted) {
            if (any) args.push_back(current);
            current.clear();
            any = false;
        } else {
            current.push_back(c);
            any = true;
        }
    }
    if (any) args.push_back(current);
    return args;
}

}  // namespace

void CInstaller::WaitPumping(const std::function<bool()>& done) {
    const auto step = qz::ScaledWait(std::chrono::milliseconds(100));
    while (!done()) {
        std::this_thread::sleep_for(step);
        PumpMessages(app_);
    }
}

int CInstaller::RunPrintUiEntry() {
    const win::HMODULE module = calls_.loadLibrary(kPrintUiLibrary.data());
    if (module == nullptr) return kNoPrintUi;
    auto entry = reinterpret_cast<win::PrintUIEntryFn>(calls_.getProcAddress(module, kPrintUiEntry));
    if (entry == nullptr) return kNoEntry;
    const std::u16string command(kInstallCommand);
    entry(nullptr, module, command.c_str(), win::SW_SHOW);
    return 0;
}

int CInstaller::InstallDriver() {
    std::atomic<bool> finished{false};
    int threadCode = 0;
    std::thread worker([&] {
        threadCode = RunPrintUiEntry();
        finished.store(true);
    });
    WaitPumping([&] { return finished.load(); });
    worker.join();
    if (threadCode == 0 && FindQZDriver() == 1) return 0;

    // The rundll32 way; its exit code is not used.
    std::atomic<bool> ended{false};
    bool started = true;
    std::thread process([&] {
        win::SetLastError(0);
        const int exit = calls_.runProgram(kRundll32.data(), Rundll32Arguments());
        started = !(exit == -1 && win::GetLastError() != 0);
        ended.store(true);
    });
    WaitPumping([&] { return ended.load(); });
    process.join();
    if (!started) return kRundllNotStarted;
    return FindQZDriver() == 1 ? 0 : kDriverNotInstalled;
}

}  // namespace drvsetup
