// A connector that plays a transport from a script: chosen protocol type,
// reachability and read-buffer size; it records the calls in order, the
// bytes written and the size of every read range, and serves reply bytes in
// chunks of chosen sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bidi/printer.h"

namespace QzBidi::testing {

// One step of the read script.
struct ReadStep {
    enum class Kind { kBytes, kEmpty, kThrow } kind = Kind::kBytes;
    std::vector<std::uint8_t> bytes;  // kBytes: served over as many reads as the ranges need
    bool received = true;             // the flag the read reports
    std::exception_ptr error;         // kThrow

    static ReadStep Bytes(std::vector<std::uint8_t> bytes);
    static ReadStep Empty(bool received);
    static ReadStep Throw(std::exception_ptr error);
};

class ScriptedConnector final : public communications::Connector {
public:
    struct State {
        int protocolType = 0;
        bool reachable = true;
        std::size_t readBufferSize = 0;
        std::exception_ptr openError;   // thrown by the Open...Stream calls
        bool writeResult = true;
        std::exception_ptr writeError;  // thrown by Write
        std::deque<ReadStep> script;

        std::vector<std::string> calls;  // in order, "~Stream" when a stream is destroyed
        std::vector<std::vector<std::uint8_t>> written;
        std::vector<std::size_t> readRanges;
        std::uint16_t openedPort = 0;
    };

    ScriptedConnector();

    State& state() { return *state_; }
    const std::shared_ptr<State>& shared_state() const { return state_; }

    // Queues reply bytes, `chunk` bytes per step (0: one step).
    void Reply(const std::vector<std::uint8_t>& bytes, std::size_t chunk = 0);
    void ReplyEmpty(bool received = true);
    void ReplyThrow(std::exception_ptr error);

    std::string GetDeviceId() override;
    std::unique_ptr<communications::Stream> OpenUsbStream() override;
    std::unique_ptr<communications::Stream> OpenNetworkStream(std::uint16_t port) override;
    bool IsConnected() override;
    communications::ProtocolType GetProtocolType() override;
    std::size_t GetReadBufferSize() override;

private:
    std::shared_ptr<State> state_;
};

}  // namespace QzBidi::testing
