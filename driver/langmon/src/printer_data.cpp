// GetPrinterDataFromPort: control codes go to the port monitor; the
// "KsHep" value names are answered here.
//
// Replies carry a 4-byte status field (only byte 0 is written: 0 success, 1
// not ready or failed) and the data from byte 4; the returned size counts
// the field.
#include <cstring>

#include "langmon/protocol.h"
#include "monitor.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace langmon {

namespace {

enum class Name {
    kCheck,
    kRawRead,
    kRawReadTest,
    kStatus,
    kStatistics,
    kVersion,
    kTestPjl,
    kDeviceId,
    kControlTransfer,
};

// `needsStatusClass` marks names answered only when the flags say the printer speaks the status
// protocol.
struct ValueName {
    std::u16string_view text;
    Name name;
    bool needsStatusClass;
};

// The system's own spelling "KsHepStatictics" is the name programs ask.
constexpr ValueName kNames[] = {
    {u"KsHepCheck", Name::kCheck, false},
    {u"KsHepRawRead", Name::kRawRead, true},
    {u"KsHepRawReadTest", Name::kRawReadTest, false},
    {u"KsHepStatus", Name::kStatus, true},
    {u"KsHepStatictics", Name::kStatistics, true},
    {u"KsHepVersion", Name::kVersion, true},
    {u"KsHepTestPJL", Name::kTestPjl, false},
    {u"KsHepDeviceID", Name::kDeviceId, false},
    {u"KsHepControlTransfer", Name::kControlTransfer, false},
};

constexpr DWORD kFieldSize = 4;
constexpr std::uint8_t kOk = 0;
constexpr std::uint8_t kNotReady = 1;
// The buffer is one byte larger than the accepted length, so a reply of 1024 bytes or more is
// refused.
constexpr DWORD kDeviceIdQuery = 1025;
constexpr DWORD kDeviceIdLimit = 1024;
constexpr std::chrono::milliseconds kAnswerPause{300};

// Answer sizes of the status exchanges: the field and the 7 status bytes,
// the 144-byte status area, the 16-byte version area.
constexpr DWORD kStatusAnswer = kFieldSize + 7;
constexpr DWORD kStatisticsAnswer = kFieldSize + kStatusAreaSize;
constexpr DWORD kVersionAnswer = kFieldSize + kVersionAreaSize;
static_assert(kStatusAnswer == 11 && kStatisticsAnswer == 148 && kVersionAnswer == 20);

// The port lock, taken for the whole exchange and freed on every path.
class PortLockHeld {
public:
    // A status exchange waits here for as long as a document holds the port.
    explicit PortLockHeld(IniPort* port) : port_(port) {
        win::WaitForSingleObject(port_->portLock, win::INFINITE);
    }
    ~PortLockHeld() { win::SetEvent(port_->portLock); }
    PortLockHeld(const PortLockHeld&) = delete;
    PortLockHeld& operator=(const PortLockHeld&) = delete;

private:
    IniPort* port_;
};

// Returns TRUE on every path; outcomes show in the status byte, `*returned` and the last error.
// For example, kStatus with an 8-byte buffer sets `*returned` to 11 with ERROR_MORE_DATA and sends
// nothing.
BOOL StatusExchange(IniPort* port, Name name, std::uint8_t* out, DWORD outSize,
                    DWORD* returned) {
    DWORD answer = name == Name::kStatus       ? kStatusAnswer
                   : name == Name::kStatistics ? kStatisticsAnswer
                                               : kVersionAnswer;
    if (outSize < answer) {
        *returned = answer;
        win::SetLastError(win::ERROR_MORE_DATA);
        return 1;
    }
    std::uint8_t request = name == Name::kStatus       ? kRequestStatus
                           : name == Name::kStatistics ? kRequestStatistics
                                                       : kRequestVersion;
    // A failed write leaves `*returned` at 0 and sets no error here; WriteCommand sets
    // kWriteFailed.
    if (!SendReadStatusCommand(port, request)) return 1;
    qz::CurrentClock().sleep_for(kAnswerPause);
    bool haveStatus = false;
    // A read failure reports ERROR_NOT_SUPPORTED with `*returned` still 0.
    if (!ReadCommandAndCheck(port, &haveStatus)) {
        win::SetLastError(win::ERROR_NOT_SUPPORTED);
        return 1;
    }
    if (!haveStatus) {
        out[0] = kNotReady;
        *returned = 1;
        return 1;
    }
    out[0] = kOk;
    if (name == Name::kVersion) {
        std::memcpy(out + kFieldSize, port->versionArea.data(), kVersionAreaSize);
    } else {
        // Statistics copies all 144 bytes of the status area, whose first 7 bytes are the newest
        // status; status copies just those 7.
        std::memcpy(out + kFieldSize, port->statusArea.data(), answer - kFieldSize);
    }
    *returned = answer;
    return 1;
}

// The caller guarantees `outSize` is at least 4, so the subtraction stays in range. For a read of
// 10 bytes, `*returned` is 14.
BOOL RawRead(IniPort* port, std::uint8_t* out, DWORD outSize, DWORD* returned) {
    DWORD got = 0;
    BOOL ok = ReadPort(reinterpret_cast<HANDLE>(port), out + kFieldSize, outSize - kFieldSize,
                       &got);
    if (got > outSize - kFieldSize) got = outSize - kFieldSize;
    out[0] = ok ? kOk : kNotReady;
    *returned = got + kFieldSize;
    return 1;
}

BOOL DeviceId(IniPort* port, std::uint8_t* out, DWORD outSize, DWORD* returned) {
    // Set first so every failure path reads as not ready, with `*returned` left at 0 by the
    // caller.
    out[0] = kNotReady;
    auto query = port->portMonitor.pfnGetPrinterDataFromPort;
    if (query == nullptr) {
        win::SetLastError(win::ERROR_INVALID_PARAMETER);
        return 1;
    }
    alignas(char16_t) std::uint8_t id[kDeviceIdQuery] = {};
    DWORD got = 0;
    if (!query(port->port, win::IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0,
               reinterpret_cast<char16_t*>(id), kDeviceIdQuery, &got) ||
        got == 0 || got >= kDeviceIdLimit) {
        return 1;
    }
    // The copy is clipped to the room after the field. For example, a 40-byte id with outSize 20
    // copies 16 bytes and returns 20.
    DWORD count = got < outSize - kFieldSize ? got : outSize - kFieldSize;
    out[0] = kOk;
    std::memcpy(out + kFieldSize, id, count);
    *returned = count + kFieldSize;
    return 1;
}

// Names are compared without case; a null name finds nothing.
const ValueName* Find(const char16_t* valueName) {
    if (valueName == nullptr) return nullptr;
    for (const auto& v : kNames) {
        if (qz::EqualsNoCase(v.text, valueName)) return &v;
    }
    return nullptr;
}

}  // namespace

BOOL GetPrinterDataFromPort(HANDLE handle, DWORD controlId, char16_t* valueName,
                            char16_t* inBuffer, DWORD inSize, char16_t* outBuffer,
                            DWORD outSize, DWORD* returned) {
    return Guarded([&]() -> BOOL {
        IniPort* port = ValidPort(handle);
        if (port == nullptr) return 0;
        // Nonzero control codes are passed through untouched, with no lock and no name check.
        if (controlId != 0) {
            auto query = port->portMonitor.pfnGetPrinterDataFromPort;
            if (query == nullptr) {
                win::SetLastError(win::ERROR_INVALID_PARAMETER);
                return 0;
            }
            return query(port->port, controlId, valueName, inBuffer, inSize, outBuffer, outSize,
                         returned);
        }
        const ValueName* name = Find(valueName);
        if (name == nullptr || returned == nullptr) {
            win::SetLastError(win::ERROR_INVALID_PARAMETER);
            return 0;
        }
        *returned = 0;
        auto* out = reinterpret_cast<std::uint8_t*>(outBuffer);
        // A null buffer counts as size 0, so the size checks below answer with the needed size
        // instead of writing.
        if (out == nullptr) outSize = 0;

        // Returns a size of 4 even when nothing was written.
        if (name->name == Name::kCheck) {
            // No lock: only the port monitor's device id is asked.
            if (outSize > 0) {
                out[0] = kNotReady;
                if (CheckDeviceID(port)) out[0] = kOk;
            }
            *returned = kFieldSize;
            return 1;
        }

        PortLockHeld lock(port);
        if (name->needsStatusClass) {
            // Classifies only when neither class bit is set. A check that found no key leaves both
            // clear, so it runs again on the next request.
            if ((port->flags.load() & (kIsHep | kOtherCommandSet)) == 0) CheckDeviceID(port);
            if ((port->flags.load() & kIsHep) == 0) {
                win::SetLastError(win::ERROR_INVALID_PARAMETER);
                return 0;
            }
        }
        // A reply needs its 4-byte field: smaller buffers learn the size.
        bool fieldReply = name->name == Name::kRawRead || name->name == Name::kRawReadTest ||
                          name->name == Name::kDeviceId;
        if (fieldReply && outSize < kFieldSize) {
            *returned = kFieldSize;
            win::SetLastError(win::ERROR_MORE_DATA);
            return 1;
        }
        switch (name->name) {
            case Name::kRawRead:
            case Name::kRawReadTest: return RawRead(port, out, outSize, returned);
            case Name::kStatus:
            case Name::kStatistics:
            case Name::kVersion: return StatusExchange(port, name->name, out, outSize, returned);
            case Name::kDeviceId: return DeviceId(port, out, outSize, returned);
            case Name::kTestPjl: TestPJL(port, out, outSize, returned); return 1;
            // Answered as success with `*returned` left at 0.
            case Name::kControlTransfer:
            case Name::kCheck: return 1;
        }
        return 1;
    });
}

}  // namespace langmon
