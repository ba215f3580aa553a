// A print system for the monitor's unit tests: it hands out printer handles,
// records every call in order, and fails the calls a test names.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "monitor.h"

namespace langmon_kit {

class RecordingRouter final : public langmon::Router {
public:
    // Installs itself until destroyed.
    RecordingRouter();
    ~RecordingRouter() override;

    void FailOpenPrinter(win::DWORD error);
    void FailSetJob(win::DWORD error);

    // "OpenPrinterW <name> -> <handle>", "SetJobW <handle> <job> <level> <info> <command>",
    // "ClosePrinter <handle>", "RevertToPrinterSelf", "ImpersonatePrinterClient".
    std::vector<std::string> Calls() const;

    win::BOOL OpenPrinter(const char16_t* name, win::HANDLE* printer) override;
    win::BOOL SetJob(win::HANDLE printer, win::DWORD jobId, win::DWORD level, const void* info,
                     win::DWORD command) override;
    win::BOOL ClosePrinter(win::HANDLE printer) override;
    win::HANDLE RevertToPrinterSelf() override;
    win::BOOL ImpersonatePrinterClient(win::HANDLE token) override;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    win::DWORD openError_ = 0;
    win::DWORD setJobError_ = 0;
    std::uintptr_t next_ = 0x5000;
};

}  // namespace langmon_kit
