// The device id of a USB printer, from the spooler's bidirectional question.
#include <cstdlib>
#include <mutex>
#include <vector>

#include "bidi/device_id.h"
#include "bidi/ports.h"
#include "platform/spooler.h"

namespace QzBidi::communications::win {

namespace {

constexpr std::uint32_t kNotSupported = 50;
constexpr std::uint32_t kNoData = 232;
constexpr std::uint32_t kBidiStatusError = 13000;
constexpr std::uint32_t kSchemaReadOnly = 13002;
constexpr std::uint32_t kDeviceOffline = 13004;
constexpr std::uint32_t kSchemaNotSupported = 13005;
constexpr std::uint32_t kAccessDenied = 0x80070005u;

// The bidirectional interface is set up once per process, by the first
// query, and released at exit. The emulated spooler answers without any
// per-process state, so the guard keeps only the order of events.
std::once_flag gSessionOnce;

void StartBidiSession() {
    std::call_once(gSessionOnce, [] {
        std::atexit([] { /* nothing of the session outlives the query */ });
    });
}

}  // namespace

void ThrowBidiError(std::uint32_t result) {
    switch (result) {
    case kNotSupported: throw Error::NotSupported();
    case kNoData:
    case kDeviceOffline: throw Error::Offline();
    case kBidiStatusError: throw Error::InvalidResponse();
    case kSchemaReadOnly:
    case kSchemaNotSupported: throw Error::Unexpected();
    case kAccessDenied: throw Error::AccessDenied();
    default: throw Error::System();
    }
}

std::string GetDeviceIdByBidi(const std::u16string& queueName) {
    StartBidiSession();
    std::vector<std::u16string> answers;
    const std::uint32_t result = qz::spooler::QueryDeviceId(queueName, &answers);
    if (result != 0) ThrowBidiError(result);
    if (answers.empty()) return {};
    return Utf16ToUtf8(answers.front());
}

}  // namespace QzBidi::communications::win
