// The socket library started for a scope (version 2.0) and cleaned up when
// the scope ends, when the start-up succeeded.
#pragma once

#include "platform/net.h"

namespace QzBidi::detail {

class WinsockSession {
public:
    WinsockSession() {
        win::WSADATA data;
        started_ = win::WSAStartup(win::MAKEWORD(2, 0), &data) == 0;
    }
    ~WinsockSession() {
        if (started_) win::WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

private:
    bool started_ = false;
};

}  // namespace QzBidi::detail
