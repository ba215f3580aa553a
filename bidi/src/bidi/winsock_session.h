// The socket library started (version 2.0) for the life of an object and
// cleaned up with it, when the start-up succeeded. Start-ups are counted, so
// records nest: a connection keeps one for as long as it is open, and each
// name resolution inside it takes its own.
#pragma once

#include "platform/net.h"

namespace QzBidi::detail {

inline constexpr ::win::WORD kWinsockVersion = ::win::MAKEWORD(2, 0);

class WinsockSession {
public:
    WinsockSession() {
        ::win::WSADATA data;
        started_ = ::win::WSAStartup(kWinsockVersion, &data) == 0;
    }
    ~WinsockSession() {
        if (started_) ::win::WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

    bool Started() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace QzBidi::detail
