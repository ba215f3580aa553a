/*
 * Records and checks every call made through a host write callback. Trampoline turns the C
 * callback into a call on the CaptureHost passed as `user`. Write numbers each call from 1 and
 * copies its bytes, then checks the stream number and that no other stream is partway through a
 * record. Next it applies any injected failure. Otherwise it either appends a held stream to the
 * spool (a flush) or stores the bytes, padding them when asked. Every call ends up in `calls_`
 * with its result, whatever path it took, and Texts renders the successful calls from that log.
 */
#include "kit/capture_host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rasterprep::kit {

// `user` must be the pointer returned by user(); the cast does no checking.
std::int32_t CaptureHost::Trampoline(const void* data, std::uint32_t length, void* user,
                                     std::int32_t pad4, std::int32_t stream, std::int32_t flush) {
    return static_cast<CaptureHost*>(user)->Write(data, length, pad4, stream, flush);
}

std::optional<std::int32_t> CaptureHost::Injected(std::int32_t number, std::int32_t stream,
                                                  bool flush) const {
    // Precedence: a failure set for the call number wins. After that, a flush looks for its own
    // stream and then the -1 entry, while a write looks only at FailStream. So FailStream never
    // affects flushes and FailFlush never affects writes.
    if (auto it = failCall_.find(number); it != failCall_.end()) return it->second;
    if (flush) {
        if (auto it = failFlush_.find(stream); it != failFlush_.end()) return it->second;
        if (auto it = failFlush_.find(-1); it != failFlush_.end()) return it->second;
        return std::nullopt;
    }
    if (auto it = failStream_.find(stream); it != failStream_.end()) return it->second;
    return std::nullopt;
}

std::int32_t CaptureHost::Write(const void* data, std::uint32_t length, std::int32_t pad4,
                                std::int32_t stream, std::int32_t flush) {
    HostCall call;
    // Every path ends in `finish`, which logs the call, so each call's number is one more than the
    // number of calls logged before it.
    call.number = static_cast<std::int32_t>(calls_.size()) + 1;
    call.stream = stream;
    call.pad4 = pad4 != 0;
    call.flush = flush != 0;
    call.nullData = data == nullptr;
    // The bytes are copied before any check, so rejected calls and calls that fail by injection
    // still show their data in the log.
    if (data != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        call.data.assign(bytes, bytes + length);
    }

    // Moves `call` into the log and returns the result; `call` must not be used after this.
    const auto finish = [&](std::int32_t result) {
        call.result = result;
        calls_.push_back(std::move(call));
        return result;
    };

    // Stream 0 is the spool itself, so it can be written but never flushed. Out-of-range streams
    // and a flush of stream 0 both fail the test and return -494.
    if (stream < 0 || stream >= kStreamsOnSpool || (call.flush && stream == 0)) {
        ADD_FAILURE() << "call " << call.number << ": stream " << stream
                      << (call.flush ? " cannot be flushed" : " does not exist");
        return finish(-494);
    }
    // This is a recorded test failure, not an early return: the write still goes ahead, so the
    // rest of the test keeps running.
    for (std::int32_t other = 0; other < kStreamsOnSpool; ++other) {
        if (other != stream && streams_[static_cast<std::size_t>(other)].open) {
            ADD_FAILURE() << "call " << call.number << " reaches stream " << stream
                          << " while stream " << other << " holds an unpadded record";
        }
    }
    // The injected result is returned before any stream is touched, so the bytes, the pad count
    // and the open flag all stay as they were.
    if (const auto injected = Injected(call.number, stream, call.flush)) return finish(*injected);

    Stream& target = streams_[static_cast<std::size_t>(stream)];
    if (call.flush) {
        if (data != nullptr || length != 0) ADD_FAILURE() << "a flush carries data";
        if (target.open) ADD_FAILURE() << "flush of stream " << stream << " inside a record";
        // The flushed stream's bytes are appended as they are; they were already padded when
        // written. Stream 0's own pad count is left unchanged, so spool padding keeps counting
        // only direct writes to stream 0.
        std::vector<std::uint8_t>& spool = streams_[0].bytes;
        spool.insert(spool.end(), target.bytes.begin(), target.bytes.end());
        target.bytes.clear();
        target.sincePad = 0;
        return finish(0);
    }
    // Null data with length 0 is accepted: it stores nothing but can still close a record and add
    // padding.
    if (data == nullptr && length != 0) {
        ADD_FAILURE() << "call " << call.number << " writes " << length << " bytes from null";
        return finish(-494);
    }
    target.bytes.insert(target.bytes.end(), call.data.begin(), call.data.end());
    target.sincePad += length;
    if (call.pad4) {
        // Pad what this stream received since its previous padded write.
        target.bytes.insert(target.bytes.end(), (4 - target.sincePad % 4) % 4, std::uint8_t{0});
        target.sincePad = 0;
        target.open = false;
    } else {
        // The stream stays open until a padded write on this same stream, and writes to other
        // streams report a failure while it is open.
        target.open = true;
    }
    return finish(0);
}

std::vector<std::string> CaptureHost::Texts() const {
    std::vector<std::string> texts;
    for (const HostCall& call : calls_) {
        // Negative results, whether injected or from rejected calls, are left out, so the texts
        // show only what was stored.
        if (call.result < 0) continue;
        if (call.flush) {
            texts.push_back("flush " + std::to_string(call.stream));
            continue;
        }
        const auto* begin = reinterpret_cast<const char*>(call.data.data());
        // The text stops at the first NUL, so the terminating NUL of a record is dropped. Data
        // with no NUL is taken whole.
        const std::size_t n = strnlen(begin, call.data.size());
        texts.push_back(std::to_string(call.stream) + ":" + std::string(begin, n));
    }
    return texts;
}

}  // namespace rasterprep::kit
