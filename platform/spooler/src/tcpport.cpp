// "TCPMON.DLL": one connection per document to the port's host address and
// port number (connect limit 10 s), with keepalive probes; reads answer
// nothing, the device id is not supported. A document ends when the printer
// has closed its end of the connection after the last byte, not when the
// local socket took the bytes.
//
// A write waits on a printer that takes nothing for one step at most and
// then returns what went, so the spooler looks at the job between the
// calls; a printer alive but not reading keeps its job waiting, one that
// vanished with data outstanding fails it (net::PeerWatch, 10060). A
// connection that ends any other way than whole (a deleted job, a failed
// write, a sender that dies) ends with a reset, never a clean close, so the
// printer cannot take what it got for a whole job.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "common.h"
#include "errors.h"
#include "jobs.h"
#include "monitors.h"
#include "port_entries.h"
#include "platform/net.h"
#include "platform/text.h"
#include "send_wait.h"
#include "tcpport.h"
#include "win/handle.h"

namespace qz::spooler {

namespace {

constexpr std::chrono::milliseconds kConnectLimit{10000};

std::mutex gKeepAliveMutex;
net::KeepAlive gKeepAlive;

net::KeepAlive KeepAliveTimes() {
    std::lock_guard lock(gKeepAliveMutex);
    return gKeepAlive;
}

struct TcpPort {
    explicit TcpPort(std::u16string_view name) : name(name), lock(name) {}
    std::u16string name;
    std::u16string host;
    std::uint32_t portNumber = 0;
    PortLock lock;
    std::mutex mutex;
    win::SOCKET socket = win::INVALID_SOCKET;
    bool started = false;  // WSAStartup counted for the open document
    std::uint32_t jobId = 0;    // the open document's job
    bool writeFailed = false;   // the open document's connection failed a write
    win::DWORD laterError = 0;  // a failure after bytes of a write went: the next call's
    std::optional<net::PeerWatch> watch;  // the open document's printer
};

using SteadyClock = std::chrono::steady_clock;

// The error that ended the connection, when the system noted one (a
// connection it gave up on reports it once; later sends only say that the
// connection is gone, 10054); else `reported`.
win::DWORD EndedBy(win::SOCKET s, win::DWORD reported) {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(static_cast<int>(s), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0) {
        return win::WsaErrorFromErrno(error);
    }
    return reported;
}

// Waits until the socket is ready for `events` or `until` passes; whether
// it is ready (an error or a hang-up counts, the next call tells which).
bool WaitReady(win::SOCKET s, short events, SteadyClock::time_point until) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - SteadyClock::now());
        pollfd p{static_cast<int>(s), events, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT32_MAX)));
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) return true;
    }
}

TcpPort* Port(win::HANDLE h) { return reinterpret_cast<TcpPort*>(h); }

// Connects to the port's host: 0, or the socket error.
win::DWORD Connect(TcpPort& port) {
    win::ADDRINFOW hints{};
    hints.ai_socktype = SOCK_STREAM;
    win::ADDRINFOW* list = nullptr;
    std::u16string service = Utf8ToUtf16(std::to_string(port.portNumber));
    int rc = win::GetAddrInfoW(port.host.c_str(), service.c_str(), &hints, &list);
    if (rc != 0) return static_cast<win::DWORD>(rc);
    win::DWORD error = win::WSAGetLastError();
    for (win::ADDRINFOW* a = list; a != nullptr; a = a->ai_next) {
        win::SOCKET s = win::socket(a->ai_family, SOCK_STREAM, IPPROTO_TCP);
        if (s == win::INVALID_SOCKET) {
            error = win::WSAGetLastError();
            continue;
        }
        if (net::SetKeepAlive(s, KeepAliveTimes()) != 0) {
            error = win::WSAGetLastError();
            win::closesocket(s);
            continue;
        }
        // Closing before the end of a whole document, or dying, resets.
        const linger abort{1, 0};
        if (::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_LINGER, &abort, sizeof abort) != 0) {
            error = win::WsaErrorFromErrno(errno);
            win::closesocket(s);
            continue;
        }
        net::PeerWatch::Prepare(s, CurrentSenderTimes().silence);
        if (qz::net::ConnectWithin(s, a->ai_addr, static_cast<socklen_t>(a->ai_addrlen),
                                   kConnectLimit) == 0) {
            port.socket = s;
            error = 0;
            break;
        }
        error = win::WSAGetLastError();
        win::closesocket(s);
    }
    win::FreeAddrInfoW(list);
    if (port.socket != win::INVALID_SOCKET) return 0;
    return error != 0 ? error : win::ERROR_GEN_FAILURE;
}

// After the last byte: ends the sending direction and waits for the printer
// to close its end, which it does once it has read the whole job; what it
// sends meanwhile is dropped. A printer that is alive but busy keeps the
// document waiting; one that resets the connection, stops answering the
// keepalive or vanishes before it acknowledged the end ends it. Told the
// job's end, the printer has it whole: a delete no longer cuts it off (the
// spooler refuses one now). 0, or that socket error.
win::DWORD AwaitPrinterClose(TcpPort& port) {
    if (win::shutdown(port.socket, win::SD_SEND) != 0) {
        // A connection that is no longer there to end was taken by the
        // printer's reset (or the keepalive's limit) before this point.
        const win::DWORD error = win::WSAGetLastError();
        return EndedBy(port.socket, error == win::WSAENOTCONN ? win::WSAECONNRESET : error);
    }
    char buffer[4096];
    for (;;) {
        if (WaitReady(port.socket, POLLIN, SteadyClock::now() + CurrentSenderTimes().step)) {
            int n = win::recv(port.socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) return 0;
            if (n > 0 || win::WSAGetLastError() == win::WSAEWOULDBLOCK) continue;
            return win::WSAGetLastError();
        }
        if (port.watch->Vanished(port.socket)) return win::WSAETIMEDOUT;
    }
}

void Disconnect(TcpPort& port) {
    if (port.socket != win::INVALID_SOCKET) {
        win::closesocket(port.socket);
        port.socket = win::INVALID_SOCKET;
    }
    if (port.started) {
        win::WSACleanup();
        port.started = false;
    }
}

win::BOOL OpenPort(char16_t* name, win::HANDLE* handle) {
    if (name == nullptr || handle == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    return Guarded<win::BOOL>(0, [&]() -> win::BOOL {
        State state = Snapshot();
        const PortRecord* record = state.FindPort(name);
        if (record == nullptr || !EqualsNoCase(record->monitor, u"TCPMON.DLL")) {
            return Fail(win::ERROR_UNKNOWN_PORT);
        }
        auto port = new TcpPort(record->name);
        port->host = record->host;
        port->portNumber = record->portNumber;
        *handle = reinterpret_cast<win::HANDLE>(port);
        return 1;
    });
}

win::BOOL StartDocPort(win::HANDLE h, char16_t*, win::DWORD jobId, win::DWORD level,
                       std::uint8_t* docInfo) {
    TcpPort* port = Port(h);
    if (port == nullptr || docInfo == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    if (level != 1 && level != 2) return Fail(win::ERROR_INVALID_LEVEL);
    std::lock_guard guard(port->mutex);
    if (port->socket != win::INVALID_SOCKET) return Fail(err::kBusy);
    if (!port->lock.Acquire()) return 0;
    win::WSADATA data;
    if (win::WSAStartup(0x0202, &data) != 0) {
        port->lock.Release();
        return Fail(win::WSAGetLastError());
    }
    port->started = true;
    port->jobId = jobId;
    port->writeFailed = false;
    port->laterError = 0;
    port->watch.emplace(CurrentSenderTimes().silence);
    if (win::DWORD error = Connect(*port); error != 0) {
        Disconnect(*port);
        port->lock.Release();
        return Fail(error);
    }
    return 1;
}

win::BOOL WritePort(win::HANDLE h, std::uint8_t* data, win::DWORD size, win::DWORD* written) {
    TcpPort* port = Port(h);
    if (port == nullptr || written == nullptr || (data == nullptr && size > 0)) {
        return Fail(win::ERROR_INVALID_PARAMETER);
    }
    *written = 0;
    std::lock_guard guard(port->mutex);
    // Outside a document the port has no connection to write to.
    if (port->socket == win::INVALID_SOCKET) return Fail(win::ERROR_NOT_SUPPORTED);
    auto failed = [&](win::DWORD error) -> win::BOOL {
        // The bytes that went count; the failure is the next call's.
        if (*written > 0) {
            port->laterError = error;
            return 1;
        }
        port->writeFailed = true;
        return Fail(error);
    };
    if (port->laterError != 0) return failed(std::exchange(port->laterError, 0));
    const auto until = SteadyClock::now() + CurrentSenderTimes().step;
    while (*written < size) {
        int n = win::send(port->socket, reinterpret_cast<const char*>(data + *written),
                          static_cast<int>(std::min<win::DWORD>(size - *written, 1 << 20)), MSG_DONTWAIT);
        if (n > 0) {
            *written += static_cast<win::DWORD>(n);
            continue;
        }
        if (n < 0 && win::WSAGetLastError() != win::WSAEWOULDBLOCK) {
            return failed(EndedBy(port->socket, win::WSAGetLastError()));
        }
        // The printer takes nothing now: wait for room, a step at most in
        // all, then let the spooler look at the job.
        if (port->watch->Vanished(port->socket)) return failed(win::WSAETIMEDOUT);
        if (SteadyClock::now() >= until) break;
        WaitReady(port->socket, POLLOUT, until);
    }
    return 1;
}

win::BOOL ReadPort(win::HANDLE h, std::uint8_t*, win::DWORD, win::DWORD* read) {
    if (h == nullptr || read == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    *read = 0;
    return 1;
}

win::BOOL EndDocPort(win::HANDLE h) {
    TcpPort* port = Port(h);
    if (port == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    std::lock_guard guard(port->mutex);
    win::DWORD error = 0;
    // A deleted job is cut off, not ended: the printer sees a reset before
    // the job's end, and the job is deleted, also when the delete came
    // after its last byte.
    if (port->socket != win::INVALID_SOCKET && !port->writeFailed) {
        error = DeleteRequested(port->jobId) ? win::ERROR_PRINT_CANCELLED : AwaitPrinterClose(*port);
    }
    Disconnect(*port);
    port->lock.Release();
    if (error == 0) return 1;
    // A language monitor between may drop this result: the job learns it
    // from the note.
    NoteJobFailure(port->jobId, error);
    return Fail(error);
}

win::BOOL ClosePort(win::HANDLE h) {
    TcpPort* port = Port(h);
    if (port == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    Disconnect(*port);
    delete port;
    return 1;
}

win::MONITOR kTable = {
    nullptr, OpenPort, nullptr, StartDocPort, WritePort, ReadPort, EndDocPort, ClosePort,
    nullptr, nullptr, nullptr, nullptr, NoPrinterDataFromPort, AcceptPortTimeOuts,
    nullptr, nullptr, nullptr};

}  // namespace

win::MONITOR* TcpPortMonitor() { return &kTable; }

void SetTcpKeepAlive(const net::KeepAlive& times) {
    std::lock_guard lock(gKeepAliveMutex);
    gKeepAlive = times;
}

}  // namespace qz::spooler
