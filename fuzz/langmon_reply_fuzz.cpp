// The language monitor's reading of printer answers on any bytes: the reply
// frames arrive in refills whose size comes from the first input byte (a
// second byte chooses whether the port ends silent or failing), and the same
// bytes are walked as a device id. The reader must end, report a status
// frame only when its header and bytes are in the stream, and never both a
// status frame and a failure; the walk must find "HEP" only where it is.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "langmon/protocol.h"

namespace {

bool Contains(const std::uint8_t* data, std::size_t size, const std::uint8_t* what,
              std::size_t length) {
    return std::search(data, data + size, what, what + length) != data + size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t chunk = std::size_t{data[0]} * 5 + 1;
    const bool endsFailing = (data[1] & 1) != 0;
    const std::uint8_t* stream = data + 2;
    const std::size_t length = size - 2;

    std::size_t at = 0;
    int refills = 0;
    langmon::ReplyReading reading = langmon::ReadReplies(
        [&](std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* received) {
            if (capacity != langmon::kReceiveCapacity - 1 || ++refills > 100000) std::abort();
            if (at == length) return endsFailing ? langmon::Refill::kFailed
                                                 : langmon::Refill::kSilent;
            const std::size_t n = std::min({chunk, length - at, std::size_t{capacity}});
            std::memcpy(buffer, stream + at, n);
            at += n;
            *received = static_cast<std::uint32_t>(n);
            return langmon::Refill::kData;
        });
    if (reading.failed && reading.haveStatus) std::abort();
    if (reading.failed && !endsFailing) std::abort();
    if (reading.haveStatus) {
        std::uint8_t frame[4 + langmon::kStatusBytes] = {0x40, 0x00, 0x00, 0x07};
        std::memcpy(frame + 4, reading.status.data(), reading.status.size());
        if (!Contains(stream, length, frame, sizeof frame)) std::abort();
    }

    const std::string_view text(reinterpret_cast<const char*>(stream), std::min<std::size_t>(length, 1023));
    if (langmon::ClassifyDeviceId(text) == langmon::CommandSet::kHep &&
        !Contains(stream, text.size(), reinterpret_cast<const std::uint8_t*>("HEP"), 3)) {
        std::abort();
    }
    return 0;
}
