// A write callback that plays the host exactly: stream 0 is the spool stream
// (the job), streams 1-4 are held apart until flushed. Every call is logged;
// failures can be injected by call number, by stream or at a flush. A write
// to one stream while another still holds an unpadded record fails the
// running test: the real host keeps one padding count for all streams.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "imgproc/rasterprep.h"

namespace rasterprep::kit {

struct HostCall {
    std::int32_t number = 0;            // 1 for the first call
    std::int32_t stream = 0;
    bool pad4 = false;
    bool flush = false;
    bool nullData = false;
    std::vector<std::uint8_t> data;
    std::int32_t result = 0;
};

class CaptureHost {
public:
    static constexpr std::int32_t kInjected = -401;
    static constexpr std::int32_t kStreamsOnSpool = 5;

    YMWriteCallback callback() const { return &Trampoline; }
    void* user() { return this; }

    // Call `number` (1 for the first) returns `code` and stores nothing.
    void FailCall(std::int32_t number, std::int32_t code = kInjected) { failCall_[number] = code; }
    // Every write to `stream` fails.
    void FailStream(std::int32_t stream, std::int32_t code = kInjected) { failStream_[stream] = code; }
    // The flush of `stream` (any stream when -1) fails.
    void FailFlush(std::int32_t stream = -1, std::int32_t code = kInjected) {
        failFlush_[stream] = code;
    }

    const std::vector<HostCall>& calls() const { return calls_; }
    const std::vector<std::uint8_t>& spool() const { return streams_[0].bytes; }
    const std::vector<std::uint8_t>& held(std::int32_t stream) const {
        return streams_[static_cast<std::size_t>(stream)].bytes;
    }
    // Each successful write as "<stream>:<bytes as text up to the first NUL>",
    // each flush as "flush <stream>".
    std::vector<std::string> Texts() const;

private:
    struct Stream {
        std::vector<std::uint8_t> bytes;
        std::size_t sincePad = 0;   // bytes since the last padded write
        bool open = false;          // holds a record whose padded part has not come
    };

    static std::int32_t Trampoline(const void* data, std::uint32_t length, void* user,
                                   std::int32_t pad4, std::int32_t stream, std::int32_t flush);
    std::int32_t Write(const void* data, std::uint32_t length, std::int32_t pad4,
                       std::int32_t stream, std::int32_t flush);
    std::optional<std::int32_t> Injected(std::int32_t number, std::int32_t stream,
                                         bool flush) const;

    std::array<Stream, kStreamsOnSpool> streams_;
    std::vector<HostCall> calls_;
    std::map<std::int32_t, std::int32_t> failCall_;
    std::map<std::int32_t, std::int32_t> failStream_;
    std::map<std::int32_t, std::int32_t> failFlush_;
};

}  // namespace rasterprep::kit
