// The log download: the printer answers one request with numbered chunks in
// any order; the assembler hands their data to the caller strictly in order,
// holding back chunks that come ahead of their turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "bidi/command.h"
#include "bidi/limits.h"

namespace QzBidi {

// Receives the log's bytes chunk by chunk; false asks for no more. The
// pointer is valid during the call only.
using LogCallback = std::function<bool(const unsigned char* data, std::size_t length)>;

// A chunk that came ahead of its turn, with its own copy of the data.
struct PendingChunk {
    std::uint32_t firstWord = 0;
    std::uint32_t sequence = 0;
    std::uint32_t length = 0;
    bool last = false;
    std::vector<std::uint8_t> data;
};

// One download. Feed it every answer item with Handle; Done tells whether
// the chunk with the last flag has been passed on.
class LogAssembler {
public:
    explicit LogAssembler(LogCallback callback, const ExchangeLimits& limits = CurrentExchangeLimits())
        : callback_(std::move(callback)), maxBytes_(limits.maxLogBytes), maxChunks_(limits.maxLogChunks) {}

    // Items of another code are ignored. A chunk item shorter than its 16-byte
    // header or than the header's length says is 1006. A chunk whose number
    // has passed, or one already held, is dropped. A chunk that takes the
    // download past the limits' log caps (every chunk counted, repeats
    // included) is 1006 before any of it is delivered or held.
    void Handle(const Command& item);

    bool Done() const { return done_; }
    // Chunks held now, and the most held at any time.
    std::size_t HeldCount() const { return pending_.size(); }
    std::size_t PeakHeld() const { return peakHeld_; }

private:
    void Deliver(const std::uint8_t* data, std::size_t length);
    void ReleaseHeld();

    LogCallback callback_;
    std::uint64_t maxBytes_;
    std::uint32_t maxChunks_;
    std::uint64_t bytesSeen_ = 0;
    std::uint64_t chunksSeen_ = 0;
    std::uint64_t expected_ = 0;
    std::multimap<std::uint64_t, PendingChunk> pending_;  // by sequence number
    std::size_t peakHeld_ = 0;
    bool stopped_ = false;
    bool done_ = false;
};

}  // namespace QzBidi
