// The network transport: an ICMP echo tells whether the printer is
// reachable; each request opens one TCP connection to the printer's port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bidi/printer.h"
#include "bidi/winsock_session.h"
#include "platform/net.h"

namespace QzBidi::communications::win {

inline constexpr ::win::DWORD kEchoTimeoutMs = 100;
inline constexpr std::size_t kEchoReplySize = 40;
inline constexpr long kReceiveTimeoutSeconds = 10;

// A resolved address list; its last owner frees it.
using AddressList = std::shared_ptr<::win::ADDRINFOW>;

struct Address {
    // Resolves `host` with its own Winsock start-up and clean-up. A failure
    // throws Error 1011 "Address::GetAddressInfo: name resolution is failed".
    static AddressList GetAddressInfo(const std::u16string& host,
                                      const std::optional<std::u16string>& service,
                                      const ::win::ADDRINFOW* hints);
};

// True when an IPv4 address of the host answers one echo within 100 ms; no
// ICMP handle counts as unreachable. Resolution failures throw as above.
bool PingHost(const std::u16string& host);

// One TCP connection to host:port, holding its own Winsock start-up for as
// long as it is open.
class Connection {
public:
    // Refused everywhere: Error 1002; any other failure (Winsock not started
    // included): Error -1.
    Connection(std::u16string host, std::uint16_t port);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends every byte; a socket error throws Error 1011 "Connection::Send",
    // no byte taken for the progress time-out (bidi/limits.h) a
    // TimeoutException "network timeout".
    void Send(const void* data, std::size_t length);
    // Waits up to 10 s, or the progress time-out when it is shorter, for data
    // (TimeoutException "network timeout"), then
    // receives what is there: 0 when the peer closed. A receive failure
    // throws std::runtime_error "Connection::Recieve".
    std::size_t Receive(std::uint8_t* first, std::uint8_t* last);

private:
    std::u16string host_;
    // Declared before the socket: cleaned up after it is closed, and on a
    // failed construction after the sockets tried are closed.
    ::QzBidi::detail::WinsockSession winsock_;
    ::win::SOCKET socket_ = ::win::INVALID_SOCKET;
};

class NetworkStream final : public Stream {
public:
    NetworkStream(std::u16string host, std::uint16_t port) : connection_(std::move(host), port) {}
    bool Write(const void* data, std::uint32_t length) override;
    std::size_t Read(std::uint8_t* first, std::uint8_t* last, bool& received) override;

private:
    Connection connection_;
};

class NetworkConnector final : public Connector {
public:
    explicit NetworkConnector(std::u16string host) : host_(std::move(host)) {}

    // The printer's answer to one SNMP GET of its IEEE 1284 device id.
    std::string GetDeviceId() override;
    // Throws std::logic_error.
    std::unique_ptr<Stream> OpenUsbStream() override;
    std::unique_ptr<Stream> OpenNetworkStream(std::uint16_t port) override;
    bool IsConnected() override { return PingHost(host_); }
    ProtocolType GetProtocolType() override { return ProtocolType::Network; }
    std::size_t GetReadBufferSize() override { return 0; }

    const std::u16string& Host() const { return host_; }

private:
    std::u16string host_;
};

}  // namespace QzBidi::communications::win
