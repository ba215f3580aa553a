/*
 * A scriptable port monitor for tests. Its constructor fills a table of plain entry functions for
 * the chosen entries and makes the new instance current. Each entry then forwards, through the
 * atomic current pointer, to the member of the same name. Every member runs the test's hook
 * outside the lock, then, under the mutex, records the call as a text line, consumes the next
 * scripted step or a standing failure, and answers. The record accessors return copies taken under
 * the same lock, so a test can read them while other threads call in.
 */
#include "scripted_port_monitor.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/text.h"

namespace langmon_kit {

namespace {

// The instances form a stack: each constructor saves the previous value and its destructor
// restores it.
std::atomic<ScriptedPortMonitor*> gCurrent{nullptr};

// The table's plain entries, forwarding to the current monitor.
ScriptedPortMonitor& M() { return *gCurrent.load(); }

// The entries dereference the current pointer without checking it, so they may be called only
// while an instance is alive.
BOOL OpenPortEntry(char16_t* name, HANDLE* handle) { return M().OpenPort(name, handle); }
BOOL StartDocEntry(HANDLE p, char16_t* printer, DWORD job, DWORD level, std::uint8_t* info) {
    return M().StartDocPort(p, printer, job, level, info);
}
BOOL WriteEntry(HANDLE p, std::uint8_t* data, DWORD size, DWORD* written) {
    return M().WritePort(p, data, size, written);
}
BOOL ReadEntry(HANDLE p, std::uint8_t* buffer, DWORD size, DWORD* read) {
    return M().ReadPort(p, buffer, size, read);
}
BOOL EndDocEntry(HANDLE p) { return M().EndDocPort(p); }
BOOL CloseEntry(HANDLE p) { return M().ClosePort(p); }
BOOL QueryEntry(HANDLE p, DWORD id, char16_t* name, char16_t* in, DWORD inSize, char16_t* out,
                DWORD outSize, DWORD* returned) {
    return M().GetPrinterDataFromPort(p, id, name, in, inSize, out, outSize, returned);
}
BOOL TimeOutsEntry(HANDLE p, win::COMMTIMEOUTS* t, DWORD reserved) {
    return M().SetPortTimeOuts(p, t, reserved);
}

}  // namespace

// Only entries whose bit is set are filled in. For example, entries = kOpenPort | kWritePort (5)
// leaves every other table slot null, so a caller finds those entry points missing.
ScriptedPortMonitor::ScriptedPortMonitor(std::uint32_t entries) {
    if (entries & kOpenPort) table_.pfnOpenPort = OpenPortEntry;
    if (entries & kStartDocPort) table_.pfnStartDocPort = StartDocEntry;
    if (entries & kWritePort) table_.pfnWritePort = WriteEntry;
    if (entries & kReadPort) table_.pfnReadPort = ReadEntry;
    if (entries & kEndDocPort) table_.pfnEndDocPort = EndDocEntry;
    if (entries & kClosePort) table_.pfnClosePort = CloseEntry;
    if (entries & kGetPrinterData) table_.pfnGetPrinterDataFromPort = QueryEntry;
    if (entries & kSetPortTimeOuts) table_.pfnSetPortTimeOuts = TimeOutsEntry;
    // Restoring the saved instance on destruction gives back a live monitor only when instances
    // are destroyed in reverse order of construction.
    previous_ = gCurrent.exchange(this);
}

ScriptedPortMonitor::~ScriptedPortMonitor() { gCurrent.store(previous_); }

ScriptedPortMonitor* ScriptedPortMonitor::Current() { return gCurrent.load(); }

// The next `times` opens fail with `error`; the opens after them succeed again.
void ScriptedPortMonitor::FailOpen(DWORD error, int times) {
    std::lock_guard lock(mutex_);
    openError_ = error;
    openFailures_ = times;
}

// Unlike FailOpen this failure stays set: every later StartDocPort fails until the error is set to
// 0.
void ScriptedPortMonitor::FailStartDoc(DWORD error) {
    std::lock_guard lock(mutex_);
    startDocError_ = error;
}

// Steps are consumed first in, first out, one per WritePort call.
void ScriptedPortMonitor::QueueWrite(WriteStep step) {
    std::lock_guard lock(mutex_);
    writes_.push_back(std::move(step));
}

void ScriptedPortMonitor::QueueRead(ReadStep step) {
    std::lock_guard lock(mutex_);
    reads_.push_back(std::move(step));
}

void ScriptedPortMonitor::SetDeviceId(std::optional<std::string> id) {
    std::lock_guard lock(mutex_);
    deviceId_ = std::move(id);
}

void ScriptedPortMonitor::FailTimeOuts(DWORD error) {
    std::lock_guard lock(mutex_);
    timeOutsError_ = error;
}

void ScriptedPortMonitor::SetHook(std::function<void(const std::string&)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

std::vector<std::string> ScriptedPortMonitor::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::uint8_t> ScriptedPortMonitor::Written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::vector<std::vector<std::uint8_t>> ScriptedPortMonitor::Writes() const {
    std::lock_guard lock(mutex_);
    return writeCalls_;
}

std::vector<win::COMMTIMEOUTS> ScriptedPortMonitor::TimeOuts() const {
    std::lock_guard lock(mutex_);
    return timeOuts_;
}

std::vector<QueryCall> ScriptedPortMonitor::Queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

int ScriptedPortMonitor::Reads() const {
    std::lock_guard lock(mutex_);
    return reads_count_;
}

// Matches by prefix, so Count("WritePort") counts every WritePort line whatever its size.
int ScriptedPortMonitor::Count(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) {
        return c.compare(0, prefix.size(), prefix) == 0;
    }));
}

// Clears only what was recorded; scripted steps, failures, the device id and the hook stay as they
// are.
void ScriptedPortMonitor::ClearRecord() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    written_.clear();
    writeCalls_.clear();
    timeOuts_.clear();
    queries_.clear();
    reads_count_ = 0;
}

// The hook is copied under the lock and called after the lock is released. A hook that blocks
// therefore stalls only its own call, not other threads' entries or record reads.
void ScriptedPortMonitor::Enter(const std::string& function) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(mutex_);
        hook = hook_;
    }
    if (hook) hook(function);
}

// The caller must already hold mutex_; every entry calls this inside its lock_guard.
void ScriptedPortMonitor::Record(std::string call) { calls_.push_back(std::move(call)); }

BOOL ScriptedPortMonitor::OpenPort(char16_t* name, HANDLE* handle) {
    Enter("OpenPort");
    std::lock_guard lock(mutex_);
    Record("OpenPort " + qz::Utf16ToUtf8(name != nullptr ? name : u"(null)"));
    if (openFailures_ > 0) {
        --openFailures_;
        win::SetLastError(openError_);
        return 0;
    }
    *handle = reinterpret_cast<HANDLE>(nextHandle_++);
    return 1;
}

BOOL ScriptedPortMonitor::StartDocPort(HANDLE, char16_t* printer, DWORD jobId, DWORD level,
                                       std::uint8_t*) {
    Enter("StartDocPort");
    std::lock_guard lock(mutex_);
    Record("StartDocPort " + qz::Utf16ToUtf8(printer != nullptr ? printer : u"(null)") + " " +
           std::to_string(jobId) + " " + std::to_string(level));
    if (startDocError_ != 0) {
        win::SetLastError(startDocError_);
        return 0;
    }
    return 1;
}

BOOL ScriptedPortMonitor::WritePort(HANDLE, std::uint8_t* data, DWORD size, DWORD* written) {
    Enter("WritePort");
    std::lock_guard lock(mutex_);
    Record("WritePort " + std::to_string(size));
    // With no scripted step the call accepts all size bytes.
    WriteStep step = WriteStep::Accept(size);
    if (!writes_.empty()) {
        step = writes_.front();
        writes_.pop_front();
    }
    if (step.kind == WriteStep::Kind::kFail) {
        if (written != nullptr) *written = 0;
        win::SetLastError(step.error);
        return 0;
    }
    // An Accept step takes at most its count. For example, Accept(3) against a 10-byte write
    // records and reports 3 bytes, and the caller sees a short write.
    DWORD n = std::min(step.count, size);
    written_.insert(written_.end(), data, data + n);
    writeCalls_.emplace_back(data, data + n);
    if (written != nullptr) *written = n;
    return 1;
}

BOOL ScriptedPortMonitor::ReadPort(HANDLE, std::uint8_t* buffer, DWORD size, DWORD* read) {
    Enter("ReadPort");
    std::lock_guard lock(mutex_);
    Record("ReadPort " + std::to_string(size));
    ++reads_count_;
    *read = 0;
    if (reads_.empty()) return 1;
    // A reference, not a copy, so a bytes step is trimmed in place across reads.
    ReadStep& step = reads_.front();
    if (step.kind == ReadStep::Kind::kFail) {
        DWORD error = step.error;
        reads_.pop_front();
        win::SetLastError(error);
        return 0;
    }
    if (step.kind == ReadStep::Kind::kEmpty) {
        reads_.pop_front();
        return 1;
    }
    // A 10-byte step read with size 4 delivers 4, then 4, then 2 bytes. Only the read that empties
    // the step pops it, so a step with no bytes at all is popped at once and yields 0.
    DWORD n = std::min<DWORD>(size, static_cast<DWORD>(step.bytes.size()));
    if (n > 0) std::memcpy(buffer, step.bytes.data(), n);
    step.bytes.erase(step.bytes.begin(), step.bytes.begin() + n);
    if (step.bytes.empty()) reads_.pop_front();
    *read = n;
    return 1;
}

BOOL ScriptedPortMonitor::EndDocPort(HANDLE) {
    Enter("EndDocPort");
    std::lock_guard lock(mutex_);
    Record("EndDocPort");
    return 1;
}

BOOL ScriptedPortMonitor::ClosePort(HANDLE) {
    Enter("ClosePort");
    std::lock_guard lock(mutex_);
    Record("ClosePort");
    return 1;
}

BOOL ScriptedPortMonitor::GetPrinterDataFromPort(HANDLE port, DWORD controlId,
                                                 char16_t* valueName, char16_t* inBuffer,
                                                 DWORD inSize, char16_t* outBuffer,
                                                 DWORD outSize, DWORD* returned) {
    Enter("GetPrinterDataFromPort");
    std::lock_guard lock(mutex_);
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", controlId);
    Record(std::string("GetPrinterDataFromPort ") + code);
    // The query is stored before any check, with every pointer as given, so even unsupported
    // control ids appear in Queries.
    queries_.push_back(
        {port, controlId, valueName, inBuffer, inSize, outBuffer, outSize, returned});
    // Only the device-id query is answered; any other control id fails with ERROR_NOT_SUPPORTED.
    if (controlId != win::IOCTL_PAR_QUERY_DEVICE_ID) {
        win::SetLastError(win::ERROR_NOT_SUPPORTED);
        return 0;
    }
    if (!deviceId_) {
        win::SetLastError(win::ERROR_GEN_FAILURE);
        return 0;
    }
    // The size is the id's length in bytes and is compared with outSize as is. A 30-byte id with
    // outSize 20 sets *returned to 30 and fails with ERROR_INSUFFICIENT_BUFFER. The id is copied
    // without a terminator.
    auto size = static_cast<DWORD>(deviceId_->size());
    if (returned != nullptr) *returned = size;
    if (size > outSize) {
        win::SetLastError(win::ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (size > 0) std::memcpy(outBuffer, deviceId_->data(), size);
    return 1;
}

BOOL ScriptedPortMonitor::SetPortTimeOuts(HANDLE, win::COMMTIMEOUTS* timeOuts, DWORD) {
    Enter("SetPortTimeOuts");
    std::lock_guard lock(mutex_);
    // timeOuts must be non-null. The five values are recorded and stored even when the scripted
    // failure follows.
    const win::COMMTIMEOUTS& t = *timeOuts;
    Record("SetPortTimeOuts " + std::to_string(t.ReadIntervalTimeout) + " " +
           std::to_string(t.ReadTotalTimeoutMultiplier) + " " +
           std::to_string(t.ReadTotalTimeoutConstant) + " " +
           std::to_string(t.WriteTotalTimeoutMultiplier) + " " +
           std::to_string(t.WriteTotalTimeoutConstant));
    timeOuts_.push_back(t);
    if (timeOutsError_ != 0) {
        win::SetLastError(timeOutsError_);
        return 0;
    }
    return 1;
}

}  // namespace langmon_kit
