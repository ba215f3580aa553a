/*
 * Keeps one open port handle per port name and language monitor, shared by the process's threads.
 * PortUse's constructor looks that pair up under one mutex and either counts one more user or
 * opens the port, through the language monitor's OpenPortEx when there is one and else the port
 * monitor's OpenPort. Its destructor counts the user off and closes the port through the same
 * table at zero.
 */
#include "port_sessions.h"

#include <map>

#include "platform/spooler.h"
#include "platform/text.h"

namespace qz::spooler {

namespace {

struct Sessions {
    std::mutex mutex;
    std::map<std::u16string, std::unique_ptr<PortSession>> open;
};

Sessions& TheSessions() {
    // Allocated once and never deleted, so PortUse destructors that run late in process exit still
    // find it.
    static Sessions* sessions = new Sessions;
    return *sessions;
}

std::u16string Key(std::u16string_view port, const win::MONITOR* languageMonitor) {
    std::u16string key;
    for (char16_t c : port) key.push_back(UpperCase(c));
    key += u'|';
    auto bits = reinterpret_cast<std::uintptr_t>(languageMonitor);
    // Each 4-bit group of the pointer, lowest first, becomes a letter from a to p. Port "lpt1"
    // with monitor 0x1F gives "LPT1|pb" and fourteen a's; upper-casing lets names that differ only
    // in case share a session.
    for (int i = 0; i < 16; ++i) key.push_back(static_cast<char16_t>(u'a' + (bits >> (4 * i) & 15)));
    return key;
}

}  // namespace

PortUse::PortUse(std::u16string_view port, std::u16string_view printer,
                 win::MONITOR* portMonitor, win::MONITOR* languageMonitor) {
    Sessions& s = TheSessions();
    // Held across the open, so a second thread asking for the same key waits, then shares the
    // session rather than opening the port twice.
    std::lock_guard lock(s.mutex);
    std::u16string key = Key(port, languageMonitor);
    if (auto it = s.open.find(key); it != s.open.end()) {
        session_ = it->second.get();
        ++session_->users;
        return;
    }
    auto session = std::make_unique<PortSession>();
    session->key = key;
    session->port = port;
    std::u16string portName(port);
    std::u16string printerName(printer);
    // Cleared so that an open which fails without setting an error maps to ERROR_GEN_FAILURE.
    win::SetLastError(0);
    win::BOOL opened = 0;
    if (languageMonitor != nullptr) {
        session->table = languageMonitor;
        opened = languageMonitor->pfnOpenPortEx(portName.data(), printerName.data(),
                                                &session->handle, portMonitor);
    } else if (portMonitor != nullptr && portMonitor->pfnOpenPort != nullptr) {
        session->table = portMonitor;
        opened = portMonitor->pfnOpenPort(portName.data(), &session->handle);
    } else {
        win::SetLastError(win::ERROR_INVALID_PRINT_MONITOR);
    }
    if (!opened) {
        error_ = win::GetLastError() != 0 ? win::GetLastError() : win::ERROR_GEN_FAILURE;
        return;
    }
    session->users = 1;
    session_ = session.get();
    s.open.emplace(key, std::move(session));
}

PortUse::~PortUse() {
    if (session_ == nullptr) return;
    Sessions& s = TheSessions();
    std::lock_guard lock(s.mutex);
    if (--session_->users > 0) return;
    // The close must not overwrite the caller's last error, so it is saved and restored.
    std::uint32_t saved = win::GetLastError();
    if (session_->table->pfnClosePort != nullptr) session_->table->pfnClosePort(session_->handle);
    win::SetLastError(saved);
    s.open.erase(session_->key);
}

}  // namespace qz::spooler
