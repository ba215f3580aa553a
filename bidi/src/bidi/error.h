// The library's failures: QzBidi::Error with its fixed codes, the two
// exceptions of the transports, and the one conversion of any exception into
// the caller's error record at the C boundary.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

#include "bidi/qzbidi.h"

namespace QzBidi {

// A failure with a library code (qzbidi_error_code) or a printer result code.
// The detail is a literal of the library (it outlives every record that
// points to it) or null. what() is always "QzBidi error".
class Error : public std::runtime_error {
public:
    explicit Error(std::int32_t code, const char* detail = nullptr);

    std::int32_t Code() const noexcept { return code_; }
    const char* Detail() const noexcept { return detail_; }

    // One maker per fixed code, so each code is written in one place.
    static Error InvalidParameter();
    static Error InvalidPrinterName();
    static Error NotSupported();
    static Error Offline();
    static Error AccessDenied();
    static Error Timeout(const char* detail = nullptr);
    static Error InvalidResponse();
    static Error OutOfMemory();
    static Error System();
    static Error PortBusy();
    static Error Io();  // detail "UsbPort::Read"
    static Error Communication(const char* detail = nullptr);
    // The request went out and its answer did not come in time.
    static Error NoAnswer(const char* detail = nullptr);
    static Error Unexpected(const char* detail = nullptr);

private:
    std::int32_t code_;
    const char* detail_;
};

// The detail that the C boundary gives every exception it does not know (one
// object, so every record points to the same text).
extern const char kUnexpectedExceptionDetail[];

namespace communications {

// A transport waited too long; the exchange reports it as 1005 without
// detail, or as 1012 when the request can change the printer and was
// handed over whole.
class TimeoutException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The USB printer is in use; the exchange reports it as 1009 without detail.
class UsbPortBusyException : public std::runtime_error {
public:
    UsbPortBusyException();
};

}  // namespace communications

// Resets the record (when there is one) to code 0 and a null message.
void ClearError(qzbidi_error_tag* error) noexcept;

// Writes the exception in flight into the record, in this order:
// std::bad_alloc 1007; Error its code and detail; std::system_error 1010;
// anything else -1 with kUnexpectedExceptionDetail. Call only inside a catch
// handler. A null record is left alone.
void RecordCurrentException(qzbidi_error_tag* error) noexcept;

// Runs fn under the conversion rule: the record is reset first; an exception
// is recorded and failureValue returned. No exception leaves it.
template <class T, class Fn>
T GuardedCall(qzbidi_error_tag* error, T failureValue, Fn&& fn) noexcept {
    ClearError(error);
    try {
        return std::forward<Fn>(fn)();
    } catch (...) {
        RecordCurrentException(error);
        return failureValue;
    }
}

// The same for an operation without result.
template <class Fn>
void GuardedCall(qzbidi_error_tag* error, Fn&& fn) noexcept {
    ClearError(error);
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        RecordCurrentException(error);
    }
}

}  // namespace QzBidi
