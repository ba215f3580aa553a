// A network connector for tests: a plain TCP connection to a simulator's
// address, reads that wait 10 s (through the process's time scale) and then
// throw TimeoutException, as the network transport does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bidi/printer.h"

namespace QzBidi::testing {

class TcpTestConnector final : public communications::Connector {
public:
    explicit TcpTestConnector(std::string address) : address_(std::move(address)) {}

    std::string GetDeviceId() override { return {}; }
    std::unique_ptr<communications::Stream> OpenUsbStream() override;
    // Connection refused: Error 1002; any other failure: Error -1.
    std::unique_ptr<communications::Stream> OpenNetworkStream(std::uint16_t port) override;
    bool IsConnected() override { return true; }
    communications::ProtocolType GetProtocolType() override {
        return communications::ProtocolType::Network;
    }
    std::size_t GetReadBufferSize() override { return 0; }

private:
    std::string address_;
};

// Replaces the process's transport makers until destroyed.
class ScopedTransportMakers {
public:
    explicit ScopedTransportMakers(communications::TransportMakers makers)
        : previous_(communications::ReplaceTransportMakers(std::move(makers))) {}
    ~ScopedTransportMakers() { communications::ReplaceTransportMakers(std::move(previous_)); }
    ScopedTransportMakers(const ScopedTransportMakers&) = delete;
    ScopedTransportMakers& operator=(const ScopedTransportMakers&) = delete;

private:
    communications::TransportMakers previous_;
};

}  // namespace QzBidi::testing
