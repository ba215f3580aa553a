// "TCPMON.DLL": one connection per document to the port's host address and
// port number (connect limit 10 s), with keepalive probes; reads answer
// nothing, the device id is not supported. A document ends when the printer
// has closed its end of the connection after the last byte, not when the
// local socket took the bytes.
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <string>

#include "common.h"
#include "errors.h"
#include "jobs.h"
#include "monitors.h"
#include "port_entries.h"
#include "platform/net.h"
#include "platform/text.h"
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
};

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
// document waiting; one that resets the connection or stops answering the
// keepalive ends it. 0, or that socket error.
win::DWORD AwaitPrinterClose(TcpPort& port) {
    if (win::shutdown(port.socket, win::SD_SEND) != 0) {
        // A connection that is no longer there to end was taken by the
        // printer's reset (or the keepalive's limit) before this point.
        const win::DWORD error = win::WSAGetLastError();
        return error == win::WSAENOTCONN ? win::WSAECONNRESET : error;
    }
    char buffer[4096];
    for (;;) {
        int n = win::recv(port.socket, buffer, sizeof buffer, 0);
        if (n == 0) return 0;
        if (n < 0) return win::WSAGetLastError();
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
    while (*written < size) {
        int n = win::send(port->socket, reinterpret_cast<const char*>(data + *written),
                          static_cast<int>(std::min<win::DWORD>(size - *written, 1 << 20)), 0);
        if (n < 0 && *written > 0) return 1;
        if (n < 0) {
            port->writeFailed = true;
            return Fail(win::WSAGetLastError());
        }
        *written += static_cast<win::DWORD>(n);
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
    if (port->socket != win::INVALID_SOCKET && !port->writeFailed) error = AwaitPrinterClose(*port);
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
