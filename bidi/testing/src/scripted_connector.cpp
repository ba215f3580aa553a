#include "bidi_testing/scripted_connector.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace QzBidi::testing {

ReadStep ReadStep::Bytes(std::vector<std::uint8_t> bytes) {
    ReadStep step;
    step.bytes = std::move(bytes);
    return step;
}

// An empty step makes Read return 0 while reporting the given received flag, so a test can script
// a read that gets nothing.
ReadStep ReadStep::Empty(bool received) {
    ReadStep step;
    step.kind = Kind::kEmpty;
    step.received = received;
    return step;
}

// Read pops a throw step before rethrowing, so the next Read moves on to the following step.
ReadStep ReadStep::Throw(std::exception_ptr error) {
    ReadStep step;
    step.kind = Kind::kThrow;
    step.error = std::move(error);
    return step;
}

namespace {

class ScriptedStream final : public communications::Stream {
public:
    explicit ScriptedStream(std::shared_ptr<ScriptedConnector::State> state) : state_(std::move(state)) {}
    // Destruction is logged like a call, so a test can check when the stream was dropped relative
    // to the other calls.
    ~ScriptedStream() override { state_->calls.push_back("~Stream"); }

    bool Write(const void* data, std::uint32_t length) override {
        state_->calls.push_back("Write");
        const auto* p = static_cast<const std::uint8_t*>(data);
        // The bytes are recorded before any scripted error is thrown, so a failing write still
        // shows what was sent.
        state_->written.emplace_back(p, p + length);
        if (state_->writeError) std::rethrow_exception(state_->writeError);
        return state_->writeResult;
    }

    std::size_t Read(std::uint8_t* first, std::uint8_t* last, bool& received) override {
        state_->calls.push_back("Read");
        const auto size = static_cast<std::size_t>(last - first);
        // Each requested buffer size is kept, even for a read that then throws because the script
        // ran out.
        state_->readRanges.push_back(size);
        if (state_->script.empty()) throw std::runtime_error("read past the end of the script");
        ReadStep& step = state_->script.front();
        switch (step.kind) {
        case ReadStep::Kind::kEmpty:
            received = step.received;
            state_->script.pop_front();
            return 0;
        case ReadStep::Kind::kThrow: {
            // The error is copied out first because pop_front destroys the step that holds it.
            const std::exception_ptr error = step.error;
            state_->script.pop_front();
            std::rethrow_exception(error);
        }
        case ReadStep::Kind::kBytes: break;
        }
        // A bytes step longer than the buffer is served in parts: a 10-byte step read with a
        // 4-byte buffer gives 4, 4, then 2, and the step is popped only once it is empty.
        const std::size_t take = std::min(size, step.bytes.size());
        if (take != 0) std::memcpy(first, step.bytes.data(), take);
        step.bytes.erase(step.bytes.begin(), step.bytes.begin() + static_cast<std::ptrdiff_t>(take));
        received = step.received;
        if (step.bytes.empty()) state_->script.pop_front();
        return take;
    }

private:
    // Shared with the connector and any other open stream, so all of them see one script and one
    // log.
    std::shared_ptr<ScriptedConnector::State> state_;
};

}  // namespace

ScriptedConnector::ScriptedConnector() : state_(std::make_shared<State>()) {}

void ScriptedConnector::Reply(const std::vector<std::uint8_t>& bytes, std::size_t chunk) {
    // A chunk of 0 means one step for the whole reply; the max with 1 keeps the loop stride
    // non-zero, and for empty bytes no step is queued at all.
    if (chunk == 0) chunk = std::max<std::size_t>(bytes.size(), 1);
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        // The last step takes the remainder: 10 bytes in chunks of 4 queue steps of 4, 4 and 2.
        const std::size_t n = std::min(chunk, bytes.size() - at);
        state_->script.push_back(ReadStep::Bytes(
            std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(at + n))));
    }
}

void ScriptedConnector::ReplyEmpty(bool received) { state_->script.push_back(ReadStep::Empty(received)); }

void ScriptedConnector::ReplyThrow(std::exception_ptr error) {
    state_->script.push_back(ReadStep::Throw(std::move(error)));
}

std::string ScriptedConnector::GetDeviceId() {
    state_->calls.push_back("GetDeviceId");
    return {};
}

std::unique_ptr<communications::Stream> ScriptedConnector::OpenUsbStream() {
    state_->calls.push_back("OpenUsbStream");
    if (state_->openError) std::rethrow_exception(state_->openError);
    return std::make_unique<ScriptedStream>(state_);
}

std::unique_ptr<communications::Stream> ScriptedConnector::OpenNetworkStream(std::uint16_t port) {
    state_->calls.push_back("OpenNetworkStream");
    // The port is recorded before the open error is thrown, so a failed open still shows which
    // port was asked for.
    state_->openedPort = port;
    if (state_->openError) std::rethrow_exception(state_->openError);
    return std::make_unique<ScriptedStream>(state_);
}

bool ScriptedConnector::IsConnected() {
    state_->calls.push_back("IsConnected");
    return state_->reachable;
}

communications::ProtocolType ScriptedConnector::GetProtocolType() {
    state_->calls.push_back("GetProtocolType");
    // protocolType is stored as a number and cast, so a test can set any value of the enum.
    return static_cast<communications::ProtocolType>(state_->protocolType);
}

std::size_t ScriptedConnector::GetReadBufferSize() {
    state_->calls.push_back("GetReadBufferSize");
    return state_->readBufferSize;
}

}  // namespace QzBidi::testing
