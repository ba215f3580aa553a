// The conversation with the printer: the status-class check, the status
// request and its replies, the PJL echo test.
#include <cstdio>
#include <cstring>

#include "langmon/protocol.h"
#include "monitor.h"
#include "platform/clock.h"

namespace langmon {

namespace {

constexpr DWORD kDeviceIdBuffer = 1024;
constexpr int kRefillReads = 20;
constexpr std::chrono::milliseconds kRefillPause{150};
constexpr std::chrono::milliseconds kAnswerPause{300};
// A refill is silent once its reads have brought nothing for as long as its
// 20 pauses last. Reads that return at once reach it by their count; reads
// that wait themselves (a USB port waits its read constant, 3 s) reach it
// sooner, so a silent printer costs one such wait rather than twenty.
constexpr std::uint64_t kRefillSilenceMs = kRefillReads * kRefillPause.count();
// The reading of one answer ends by this bound whatever the printer sends:
// the bound of the communication library's exchanges.
constexpr std::uint64_t kReplyBoundMs = 30'000;

// Read interval 200 ms, read constant 5000 ms, no write time-out.
constexpr win::COMMTIMEOUTS kPjlTimeOuts = {200, 0, 5000, 0, 0};

// Publishes the outcome of a device-id check in one step, so that bits other
// routines change at the same time are kept.
void Publish(IniPort* port, CommandSet set) {
    std::uint32_t old = port->flags.load();
    std::uint32_t next = 0;
    do {
        switch (set) {
            case CommandSet::kHep: next = (old | kIsHep) & ~kOtherCommandSet; break;
            case CommandSet::kOther: next = (old | kOtherCommandSet) & ~kIsHep; break;
            case CommandSet::kNone: next = old & ~kIsHep; break;
        }
    } while (!port->flags.compare_exchange_weak(old, next));
}

// One refill of the receive buffer: reads until one delivers bytes, at most
// 20, pausing after each empty one, until the refill's silence or the
// answer's `deadline` (ticks of the clock) has passed.
Refill RefillFromPort(IniPort* port, std::uint64_t deadline, std::uint8_t* buffer, std::uint32_t capacity,
                      std::uint32_t* received) {
    qz::Clock& clock = qz::CurrentClock();
    const std::uint64_t start = clock.tick_count();
    for (int i = 0; i < kRefillReads && clock.tick_count() < deadline; ++i) {
        DWORD got = 0;
        if (!ReadPort(reinterpret_cast<HANDLE>(port), buffer, capacity, &got)) {
            return Refill::kFailed;
        }
        if (got > 0) {
            *received = got < capacity ? got : capacity;
            return Refill::kData;
        }
        if (clock.tick_count() - start >= kRefillSilenceMs) break;
        clock.sleep_for(kRefillPause);
    }
    return Refill::kSilent;
}

}  // namespace

bool CheckDeviceID(IniPort* port) {
    auto query = port->portMonitor.pfnGetPrinterDataFromPort;
    if (query == nullptr) {
        Publish(port, CommandSet::kNone);
        return false;
    }
    alignas(char16_t) std::uint8_t id[kDeviceIdBuffer] = {};
    DWORD returned = 0;
    if (!query(port->port, win::IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0,
               reinterpret_cast<char16_t*>(id), kDeviceIdBuffer, &returned) ||
        returned == 0 || returned >= kDeviceIdBuffer) {
        Publish(port, CommandSet::kNone);
        return false;
    }
    CommandSet set = ClassifyDeviceId({reinterpret_cast<const char*>(id), returned});
    Publish(port, set);
    return set == CommandSet::kHep;
}

bool WriteCommand(IniPort* port, const std::uint8_t* data, DWORD size) {
    DWORD done = 0;
    while (done < size) {
        DWORD written = 0;
        if (!port->portMonitor.pfnWritePort(port->port, const_cast<std::uint8_t*>(data + done),
                                            size - done, &written) ||
            written == 0) {
            port->flags.fetch_or(kWriteFailed);
            return false;
        }
        done += written < size - done ? written : size - done;
    }
    port->flags.fetch_and(~kWriteFailed);
    return true;
}

bool SendReadStatusCommand(IniPort* port, std::uint8_t request) {
    StatusRequest bytes = BuildStatusRequest(request);
    return WriteCommand(port, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool ReadCommandAndCheck(IniPort* port, bool* haveStatus) {
    *haveStatus = false;
    const std::uint64_t deadline = qz::CurrentClock().tick_count() + kReplyBoundMs;
    ReplyReading reading = ReadReplies(
        [port, deadline](std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* received) {
            return RefillFromPort(port, deadline, buffer, capacity, received);
        });
    if (reading.haveStatus) {
        std::memcpy(port->statusArea.data(), reading.status.data(), reading.status.size());
        port->flags.fetch_or(kIsHep);
        *haveStatus = true;
    }
    return !reading.failed;
}

void TestPJL(IniPort* port, std::uint8_t* out, DWORD outSize, DWORD* returned) {
    if (outSize == 0) {
        *returned = kDeviceIdBuffer;
        win::SetLastError(win::ERROR_MORE_DATA);
        return;
    }
    auto setTimeOuts = port->portMonitor.pfnSetPortTimeOuts;
    win::COMMTIMEOUTS timeOuts = kPjlTimeOuts;
    if (setTimeOuts == nullptr || !setTimeOuts(port->port, &timeOuts, 0)) return;
    std::tm now = qz::CurrentClock().local_time();
    // ESC, the universal exit, "@PJL", and the echo line; month, day, hour
    // and minute in decimal without leading zeros.
    char text[96];
    int length = std::snprintf(text, sizeof text,
                               "\x1b%%-12345X@PJL\r\n@PJL ECHO PjlEchoTest-%d/%d-%d:%d\r\n",
                               now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return;
    if (!WriteCommand(port, reinterpret_cast<const std::uint8_t*>(text),
                      static_cast<DWORD>(length))) {
        return;
    }
    qz::CurrentClock().sleep_for(kAnswerPause);
    DWORD got = 0;
    if (ReadPort(reinterpret_cast<HANDLE>(port), out, outSize, &got)) {
        *returned = got < outSize ? got : outSize;
    }
}

}  // namespace langmon
