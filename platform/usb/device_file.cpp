// The client end of a printing device's endpoint.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "endpoint_socket.h"
#include "platform/clock.h"
#include "platform/error_detail.h"
#include "platform/text.h"
#include "platform/usb.h"

namespace qz::usb {

namespace {

using Outcome = endpoint::Received::Outcome;

// The gone status means the device is no longer connected. Any other non-OK status is a generic
// device I/O error.
std::uint32_t ErrorOfStatus(std::uint8_t status) {
    return status == kStatusGone ? win::ERROR_DEVICE_NOT_CONNECTED : win::ERROR_IO_DEVICE;
}

// 0 for a whole answer with status OK, else the error it stands for:
// WAIT_TIMEOUT when the device stopped answering.
std::uint32_t ErrorOfAnswer(const endpoint::Received& answer) {
    switch (answer.outcome) {
        case Outcome::kSilent:
        case Outcome::kStalled: return win::WAIT_TIMEOUT;
        case Outcome::kGone: return win::ERROR_DEVICE_NOT_CONNECTED;
        case Outcome::kFrame: break;
    }
    return answer.frame.code == kStatusOk ? 0 : ErrorOfStatus(answer.frame.code);
}

// Waits until `fd` is readable, at most `ms` (INFINITE: without limit).
bool WaitReadable(int fd, std::uint32_t ms) {
    using Clock = std::chrono::steady_clock;
    // INFINITE polls with no limit, and 0 polls once without waiting. Other waits are scaled
    // before the deadline is fixed.
    const bool forever = ms == win::INFINITE;
    const auto deadline =
        Clock::now() + (ms ? ScaledWait(std::chrono::milliseconds(ms)) : std::chrono::milliseconds(0));
    for (;;) {
        int wait = -1;
        if (!forever) {
            // The remaining time is recomputed on each pass, so a retry after EINTR does not
            // restart the full wait. It is rounded up and clamped to poll's int range.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            wait = static_cast<int>(std::clamp<long long>(left.count(), 0, INT32_MAX));
        }
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, wait);
        // Only EINTR retries; a time-out or any other error returns false.
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0;
    }
}

}  // namespace

// Finds the store's printer whose interface path matches, ignoring case. A store that fails to
// load gives ERROR_INVALID_DATA with a detail note. An absent device or failed connect gives not
// connected, and no match gives file not found. error may be null.
std::unique_ptr<DeviceFile> DeviceFile::Open(std::u16string_view interfacePath, std::uint32_t* error) {
    std::uint32_t ignored;
    if (!error) error = &ignored;
    Store store;
    try {
        store = LoadStore();
    } catch (const std::exception& e) {
        *error = win::ERROR_INVALID_DATA;
        NoteErrorDetail(*error, e.what());
        return nullptr;
    }
    for (const Device& d : store.devices) {
        if (!d.printer || !EqualsNoCase(d.printer->interfacePath, interfacePath)) continue;
        if (!d.present) {
            *error = win::ERROR_DEVICE_NOT_CONNECTED;
            return nullptr;
        }
        int fd = endpoint::Connect(EndpointPath(*d.printer));
        if (fd < 0) {
            *error = win::ERROR_DEVICE_NOT_CONNECTED;
            return nullptr;
        }
        *error = 0;
        return std::unique_ptr<DeviceFile>(new DeviceFile(fd));
    }
    *error = win::ERROR_FILE_NOT_FOUND;
    return nullptr;
}

DeviceFile::DeviceFile(int fd) : fd_(fd) {}

// The object owns the connection and closes it.
DeviceFile::~DeviceFile() { ::close(fd_); }

int DeviceFile::AnswerWait() {
    const auto wait = ScaledWait(std::chrono::milliseconds(kAnswerTimeoutMs));
    return static_cast<int>(std::min<long long>(wait.count(), INT32_MAX));
}

// After a time-out the connection is shut down and the file is marked stopped, so later calls fail
// at once with ERROR_IO_DEVICE. Other errors leave it usable.
std::uint32_t DeviceFile::Failed(std::uint32_t error) {
    if (error == win::WAIT_TIMEOUT) {
        ::shutdown(fd_, SHUT_RDWR);
        stopped_ = true;
    }
    return error;
}

int DeviceFile::WaitOf(std::uint32_t milliseconds) {
    if (milliseconds == win::INFINITE) return -1;
    return static_cast<int>(std::min<std::uint32_t>(milliseconds, INT32_MAX));
}

// Waits for the one pending write's acknowledgement. Silence returns ERROR_IO_PENDING and keeps
// the write pending for a later call. An error or a malformed frame drops it. The big-endian count
// is clamped to the bytes sent: an acknowledgement of 5000 for 4096 bytes gives 4096.
std::uint32_t DeviceFile::Settle(int wait) {
    if (!pending_ || acknowledged_) return 0;
    auto reply = endpoint::ReceiveWithin(fd_, wait, AnswerWait());
    if (reply.outcome == Outcome::kSilent) return win::ERROR_IO_PENDING;
    if (const std::uint32_t error = ErrorOfAnswer(reply)) {
        pending_.reset();
        return Failed(error);
    }
    if (reply.frame.data.size() != 4) {
        pending_.reset();
        return win::ERROR_IO_DEVICE;
    }
    acknowledged_ = std::min<std::size_t>(endpoint::GetBe32(reply.frame.data.data()), *pending_);
    return 0;
}

DeviceFile::Result DeviceFile::Write(std::span<const std::uint8_t> data, std::uint32_t milliseconds) {
    if (stopped_) return {win::ERROR_IO_DEVICE, 0};
    // A retry after ERROR_IO_PENDING does not resend; it waits again for the same write's
    // acknowledgement.
    if (!pending_) {
        if (!endpoint::Send(fd_, kOpWrite, data)) return {win::ERROR_DEVICE_NOT_CONNECTED, 0};
        pending_ = data.size();
    }
    // The acknowledgement may be held back as long as the device likes.
    if (const std::uint32_t error = Settle(WaitOf(milliseconds))) return {error, 0};
    const std::size_t count = std::min(*acknowledged_, data.size());
    // Clearing both lets the next Write send anew.
    pending_.reset();
    acknowledged_.reset();
    return {0, count};
}

DeviceFile::Result DeviceFile::Read(std::span<std::uint8_t> buffer, std::uint32_t milliseconds) {
    if (stopped_) return {win::ERROR_IO_DEVICE, 0};
    // The next answer on the connection is a pending write's.
    if (const std::uint32_t error = Settle(WaitOf(milliseconds))) {
        // A write still waiting here is reported to the reader as a time-out.
        return {error == win::ERROR_IO_PENDING ? win::WAIT_TIMEOUT : error, 0};
    }
    std::uint8_t max[4];
    // The requested size is the buffer size capped at kMaxFrame, sent as four big-endian bytes.
    endpoint::PutBe32(max, static_cast<std::uint32_t>(std::min<std::size_t>(buffer.size(), endpoint::kMaxFrame)));
    if (!endpoint::Send(fd_, kOpRead, max)) return {win::ERROR_DEVICE_NOT_CONNECTED, 0};
    if (!WaitReadable(fd_, milliseconds)) {
        // Cancel: the read's own answer comes first (its data is dropped),
        // then the acknowledgement, both within one answer time-out.
        if (!endpoint::Send(fd_, kOpCancel, {})) return {win::ERROR_DEVICE_NOT_CONNECTED, 0};
        // One deadline is shared by both receives, and left() gives the time still remaining at
        // each call.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerWait());
        auto left = [&deadline] {
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            return static_cast<int>(std::clamp<long long>(ms.count(), 0, INT32_MAX));
        };
        auto answer = endpoint::ReceiveWithin(fd_, left(), left());
        if (answer.outcome == Outcome::kFrame) {
            auto acknowledgement = endpoint::ReceiveWithin(fd_, left(), left());
            // If the acknowledgement fails to arrive, its outcome replaces the answer's, so the
            // error reflects it.
            if (acknowledgement.outcome != Outcome::kFrame) answer.outcome = acknowledgement.outcome;
        }
        if (const std::uint32_t error = ErrorOfAnswer(answer)) return {Failed(error), 0};
        // The cancel completed cleanly: a plain time-out, with the connection still usable.
        return {win::WAIT_TIMEOUT, 0};
    }
    auto reply = endpoint::ReceiveWithin(fd_, AnswerWait(), AnswerWait());
    if (const std::uint32_t error = ErrorOfAnswer(reply)) return {Failed(error), 0};
    // Bytes beyond the buffer are not copied.
    const std::size_t count = std::min(reply.frame.data.size(), buffer.size());
    if (count) std::memcpy(buffer.data(), reply.frame.data.data(), count);
    return {0, count};
}

std::uint32_t DeviceFile::DeviceId(std::string& id) {
    id.clear();
    if (stopped_) return win::ERROR_IO_DEVICE;
    if (const std::uint32_t error = Settle(AnswerWait())) {
        return error == win::ERROR_IO_PENDING ? win::WAIT_TIMEOUT : error;
    }
    if (!endpoint::Send(fd_, kOpDeviceId, {})) return win::ERROR_DEVICE_NOT_CONNECTED;
    auto reply = endpoint::ReceiveWithin(fd_, AnswerWait(), AnswerWait());
    if (const std::uint32_t error = ErrorOfAnswer(reply)) return Failed(error);
    const auto& data = reply.frame.data;
    // The frame starts with a two-byte big-endian length that counts itself and must equal the
    // frame size. For example, a 10-byte frame starting 0x00 0x0A carries an 8-byte id.
    if (data.size() < 2 || static_cast<std::size_t>(data[0] << 8 | data[1]) != data.size())
        return win::ERROR_IO_DEVICE;
    id.assign(data.begin() + 2, data.end());
    return 0;
}

}  // namespace qz::usb
