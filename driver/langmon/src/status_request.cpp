// The status request in the job language's escape envelope.
#include <algorithm>

#include "joblang/joblang.h"
#include "langmon/protocol.h"

namespace langmon {

namespace {

constexpr std::size_t kEndEscapeOffset = 16;
constexpr std::size_t kSecondRowOffset = 8;

}  // namespace

StatusRequest BuildStatusRequest(std::uint8_t request) {
    StatusRequest out{};
    // Start command head: ESC "|10" '@', start code, job type 'D', 0.
    std::copy(joblang::kEscapeIntroducer.begin(), joblang::kEscapeIntroducer.end(), out.begin());
    out[4] = joblang::kStartCommandByte;
    out[joblang::kStartCodeOffset] = joblang::kStartCodeStatus;
    out[joblang::kJobTypeOffset] = static_cast<std::uint8_t>(joblang::JobType::kStatus);
    // '@' ESC 0x00 0x01, the request byte, three zeros.
    out[kSecondRowOffset] = joblang::kStartCommandByte;
    out[kSecondRowOffset + 1] = joblang::kEsc;
    out[kSecondRowOffset + 3] = 0x01;
    out[kStatusRequestByteOffset] = request;
    // The end command's escape: ESC "|10$", then zeros to the end.
    std::copy(joblang::kEscapeIntroducer.begin(), joblang::kEscapeIntroducer.end(),
              out.begin() + kEndEscapeOffset);
    out[kEndEscapeOffset + 4] = joblang::kEndCommandByte;
    return out;
}

static_assert(kStatusRequestByteOffset == kSecondRowOffset + 4);
static_assert(kEndEscapeOffset + joblang::kEndIntroducerSize + 5 == kStatusRequestSize);

}  // namespace langmon
