// The ports a process has open: one entry per port (and language monitor),
// opened through the language monitor's OpenPortEx when the driver names one,
// else through the port monitor's OpenPort; shared by the process's threads
// and closed when its last user lets go.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/printmonitor.h"

namespace qz::spooler {

struct PortSession {
    std::u16string key;
    std::u16string port;
    win::MONITOR* table = nullptr;  // the one to call: language monitor or port monitor
    win::HANDLE handle = nullptr;
    int users = 0;
    std::mutex document;  // one document at a time per port and process
};

// A use of an open port; releases it when destroyed.
class PortUse {
public:
    // Opens (or shares) the port. `languageMonitor` may be null. On failure
    // ok() is false and error() holds the code.
    PortUse(std::u16string_view port, std::u16string_view printer,
            win::MONITOR* portMonitor, win::MONITOR* languageMonitor);
    ~PortUse();
    PortUse(const PortUse&) = delete;
    PortUse& operator=(const PortUse&) = delete;

    bool ok() const { return session_ != nullptr; }
    win::DWORD error() const { return error_; }
    PortSession& session() { return *session_; }

private:
    PortSession* session_ = nullptr;
    win::DWORD error_ = 0;
};

}  // namespace qz::spooler
