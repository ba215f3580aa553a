#include "recording_router.h"

#include "platform/text.h"

namespace langmon_kit {

namespace {

// Formats a pointer's value in hex for the call lines, for example 0x5001 for the second handle
// handed out.
std::string Hex(const void* p) {
    char text[24];
    std::snprintf(text, sizeof text, "%#zx", reinterpret_cast<std::uintptr_t>(p));
    return text;
}

}  // namespace

RecordingRouter::RecordingRouter() { langmon::SetRouter(this); }
// Resets the router to nullptr, not to any router installed earlier, so the spooler forwarder
// takes over again.
RecordingRouter::~RecordingRouter() { langmon::SetRouter(nullptr); }

void RecordingRouter::FailOpenPrinter(win::DWORD error) {
    std::lock_guard lock(mutex_);
    openError_ = error;
}

void RecordingRouter::FailSetJob(win::DWORD error) {
    std::lock_guard lock(mutex_);
    setJobError_ = error;
}

std::vector<std::string> RecordingRouter::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

win::BOOL RecordingRouter::OpenPrinter(const char16_t* name, win::HANDLE* printer) {
    std::lock_guard lock(mutex_);
    // A failed open is recorded with "failed" in place of a handle and leaves *printer untouched.
    if (openError_ != 0) {
        calls_.push_back("OpenPrinterW " + qz::Utf16ToUtf8(name) + " failed");
        win::SetLastError(openError_);
        return 0;
    }
    *printer = reinterpret_cast<win::HANDLE>(next_++);
    calls_.push_back("OpenPrinterW " + qz::Utf16ToUtf8(name) + " -> " + Hex(*printer));
    return 1;
}

win::BOOL RecordingRouter::SetJob(win::HANDLE printer, win::DWORD jobId, win::DWORD level,
                                  const void* info, win::DWORD command) {
    std::lock_guard lock(mutex_);
    // The call is recorded before the failure check, so a failing SetJob still shows up in Calls.
    calls_.push_back("SetJobW " + Hex(printer) + " " + std::to_string(jobId) + " " +
                     std::to_string(level) + " " + (info == nullptr ? "null" : "info") + " " +
                     std::to_string(command));
    if (setJobError_ != 0) {
        win::SetLastError(setJobError_);
        return 0;
    }
    return 1;
}

win::BOOL RecordingRouter::ClosePrinter(win::HANDLE printer) {
    std::lock_guard lock(mutex_);
    calls_.push_back("ClosePrinter " + Hex(printer));
    return 1;
}

win::HANDLE RecordingRouter::RevertToPrinterSelf() {
    std::lock_guard lock(mutex_);
    calls_.push_back("RevertToPrinterSelf");
    // Returns a fixed token, 0x7000; the test can then see it passed back in the
    // ImpersonatePrinterClient line.
    return reinterpret_cast<win::HANDLE>(std::uintptr_t{0x7000});
}

win::BOOL RecordingRouter::ImpersonatePrinterClient(win::HANDLE token) {
    std::lock_guard lock(mutex_);
    calls_.push_back("ImpersonatePrinterClient " + Hex(token));
    return 1;
}

}  // namespace langmon_kit
