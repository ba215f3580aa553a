#include "bidi/log_download.h"

#include "bidi/error.h"
#include "bidi/exchange.h"
#include "bidi/printer.h"
#include "bidi/requests.h"
#include "joblang/joblang.h"
#include "operation.h"

namespace QzBidi {
namespace {

// Chunk item 6: first word, sequence number, data length L, last flag, three
// unread bytes, then L data bytes; bytes after them are ignored.
constexpr std::size_t kSequenceOffset = 4;
constexpr std::size_t kLengthOffset = 8;
constexpr std::size_t kLastOffset = 12;
constexpr std::size_t kHeaderSize = 16;

}  // namespace

void LogAssembler::Handle(const Command& item) {
    if (item.code != static_cast<std::uint16_t>(ResponseCode::LogChunk)) return;
    const std::vector<std::uint8_t>& p = item.data;
    if (p.size() < kHeaderSize) throw Error::InvalidResponse();
    const std::uint32_t sequence = joblang::LoadBe32(p.data() + kSequenceOffset);
    const std::uint32_t length = joblang::LoadBe32(p.data() + kLengthOffset);
    const bool last = p[kLastOffset] != 0;
    if (p.size() - kHeaderSize < length) throw Error::InvalidResponse();
    bytesSeen_ += length;
    if (++chunksSeen_ > maxChunks_ || bytesSeen_ > maxBytes_) throw Error::InvalidResponse();

    if (sequence == expected_) {
        // In its turn: straight from the item, no copy.
        Deliver(p.data() + kHeaderSize, length);
        ++expected_;
        if (last) {
            done_ = true;
            return;
        }
        ReleaseHeld();
        return;
    }
    // A number already passed, or one already held, would stand first in the
    // list for ever and block every chunk behind it: it is a repeat, dropped.
    if (sequence < expected_ || pending_.count(sequence) != 0) return;
    PendingChunk chunk;
    chunk.firstWord = joblang::LoadBe32(p.data());
    chunk.sequence = sequence;
    chunk.length = length;
    chunk.last = last;
    chunk.data.assign(p.begin() + kHeaderSize, p.begin() + kHeaderSize + length);
    pending_.emplace(sequence, std::move(chunk));
    if (pending_.size() > peakHeld_) peakHeld_ = pending_.size();
}

void LogAssembler::ReleaseHeld() {
    while (!pending_.empty() && pending_.begin()->first == expected_) {
        const PendingChunk chunk = std::move(pending_.begin()->second);
        pending_.erase(pending_.begin());
        Deliver(chunk.data.data(), chunk.data.size());
        ++expected_;
        if (chunk.last) {
            done_ = true;
            return;
        }
    }
}

void LogAssembler::Deliver(const std::uint8_t* data, std::size_t length) {
    if (stopped_) return;
    if (!callback_(data, length)) stopped_ = true;
}

void Bidi::FetchLog(const LogCallback& callback) {
    LogAssembler assembler(callback);
    const std::uint32_t id = NewTransactionId();
    const std::unique_ptr<communications::Connector> connector = printer_.Connect();
    const CommandPacket request = CommandPacket::Request(
        id, {detail::RequestItem(RequestCode::FetchLog, detail::Bytes(detail::kMinimumPayload, 0))});
    ExchangeEach(*connector, request, [&](const Command& item) { assembler.Handle(item); });
    if (!assembler.Done()) throw Error::InvalidResponse();
}

}  // namespace QzBidi
