// Name resolution, the echo test and the TCP connection of the network
// transport.
#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <stdexcept>

#include "bidi/device_id.h"
#include "bidi/error.h"
#include "bidi/limits.h"
#include "bidi/network_transport.h"

namespace QzBidi::communications::win {
namespace {

// The shorter of `wait` and the progress time-out, for select.
timeval WaitOf(std::chrono::milliseconds wait) {
    wait = std::min(wait, CurrentExchangeLimits().progressTimeout);
    timeval out{};
    out.tv_sec = static_cast<decltype(out.tv_sec)>(wait.count() / 1000);
    out.tv_usec = static_cast<decltype(out.tv_usec)>(wait.count() % 1000 * 1000);
    return out;
}

// Waits until the socket is readable (or writable), at most `wait`: select's
// result (0 on time-out, negative on failure).
int WaitFor(::win::SOCKET socket, bool write, const timeval& wait) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<int>(socket), &set);
    return write ? ::win::select(0, nullptr, &set, nullptr, &wait) : ::win::select(0, &set, nullptr, nullptr, &wait);
}

}  // namespace

AddressList Address::GetAddressInfo(const std::u16string& host, const std::optional<std::u16string>& service,
                                    const ::win::ADDRINFOW* hints) {
    const ::QzBidi::detail::WinsockSession winsock;
    ::win::ADDRINFOW* list = nullptr;
    if (::win::GetAddrInfoW(host.c_str(), service ? service->c_str() : nullptr, hints, &list) != 0) {
        throw Error::Communication("Address::GetAddressInfo: name resolution is failed");
    }
    return AddressList(list, [](::win::ADDRINFOW* l) {
        if (l != nullptr) ::win::FreeAddrInfoW(l);
    });
}

bool PingHost(const std::u16string& host) {
    const ::win::HANDLE icmp = ::win::IcmpCreateFile();
    if (icmp == ::win::INVALID_HANDLE_VALUE || icmp == nullptr) return false;
    bool reachable = false;
    try {
        const AddressList list = Address::GetAddressInfo(host, std::u16string(), nullptr);
        for (const ::win::ADDRINFOW* ai = list.get(); ai != nullptr && !reachable; ai = ai->ai_next) {
            if (ai->ai_family != AF_INET || ai->ai_addr == nullptr) continue;
            const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
            alignas(::win::ICMP_ECHO_REPLY) std::uint8_t reply[kEchoReplySize] = {};
            if (::win::IcmpSendEcho(icmp, ipv4->sin_addr.s_addr, nullptr, 0, nullptr, reply, sizeof reply,
                                    kEchoTimeoutMs) != 0) {
                reachable = reinterpret_cast<const ::win::ICMP_ECHO_REPLY*>(reply)->Status == ::win::IP_SUCCESS;
            }
        }
    } catch (...) {
        ::win::IcmpCloseHandle(icmp);
        throw;
    }
    ::win::IcmpCloseHandle(icmp);
    return reachable;
}

// A throw from here cleans up the connection's Winsock start-up (the member
// record), after every socket tried has been closed.
Connection::Connection(std::u16string host, std::uint16_t port) : host_(std::move(host)) {
    if (!winsock_.Started()) throw Error::Unexpected();
    ::win::ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    const std::string service = std::to_string(port);
    const AddressList list =
        Address::GetAddressInfo(host_, std::u16string(service.begin(), service.end()), &hints);
    ::win::DWORD lastError = 0;
    // A fresh socket per address: a socket whose connect failed is not
    // reused.
    for (const ::win::ADDRINFOW* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
        const ::win::SOCKET s = ::win::socket(AF_INET, SOCK_STREAM, 0);
        if (s == ::win::INVALID_SOCKET) {
            lastError = ::win::WSAGetLastError();
            break;
        }
        if (::win::connect(s, ai->ai_addr, static_cast<socklen_t>(ai->ai_addrlen)) == 0) {
            socket_ = s;
            return;
        }
        lastError = ::win::WSAGetLastError();
        ::win::closesocket(s);
    }
    if (lastError == ::win::WSAECONNREFUSED) throw Error::NotSupported();
    throw Error::Unexpected();
}

// The socket is closed here; the Winsock start-up is cleaned up after it, by
// the member record.
Connection::~Connection() { ::win::closesocket(socket_); }

// Waits for room before each piece and sends without blocking, so a printer
// that stops reading ends the send after the progress time-out (a time-out,
// 1005) instead of holding it for ever; each byte taken restarts the wait.
void Connection::Send(const void* data, std::size_t length) {
    const auto* p = static_cast<const char*>(data);
    const timeval wait = WaitOf(CurrentExchangeLimits().progressTimeout);
    // send takes an int: large requests go in pieces, and a short send goes
    // on from where it stopped.
    while (length != 0) {
        const int ready = WaitFor(socket_, true, wait);
        if (ready == 0) throw TimeoutException("network timeout");
        if (ready < 0) throw Error::Communication("Connection::Send");
        const int piece = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
        const int sent = ::win::send(socket_, p, piece, MSG_DONTWAIT);
        if (sent == ::win::SOCKET_ERROR && ::win::WSAGetLastError() == ::win::WSAEWOULDBLOCK) continue;
        if (sent == ::win::SOCKET_ERROR || sent < 0) throw Error::Communication("Connection::Send");
        p += sent;
        length -= static_cast<std::size_t>(sent);
    }
}

std::size_t Connection::Receive(std::uint8_t* first, std::uint8_t* last) {
    const int ready = WaitFor(socket_, false, WaitOf(std::chrono::seconds(kReceiveTimeoutSeconds)));
    if (ready == 0) throw TimeoutException("network timeout");
    if (ready < 0) throw std::runtime_error("Connection::Recieve");
    const int size = static_cast<int>(std::min<std::ptrdiff_t>(last - first, INT_MAX));
    const int got = ::win::recv(socket_, reinterpret_cast<char*>(first), size, 0);
    if (got < 0) throw std::runtime_error("Connection::Recieve");
    return static_cast<std::size_t>(got);
}

bool NetworkStream::Write(const void* data, std::uint32_t length) {
    connection_.Send(data, length);
    return true;
}

std::size_t NetworkStream::Read(std::uint8_t* first, std::uint8_t* last, bool& received) {
    const std::size_t count = connection_.Receive(first, last);
    received = true;
    return count;
}

std::unique_ptr<Stream> NetworkConnector::OpenUsbStream() {
    throw std::logic_error("attempted to open USB for network printer");
}

std::unique_ptr<Stream> NetworkConnector::OpenNetworkStream(std::uint16_t port) {
    return std::make_unique<NetworkStream>(host_, port);
}

}  // namespace QzBidi::communications::win
