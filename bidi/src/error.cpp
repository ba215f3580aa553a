/*
 * Defines Error, which carries a result code and an optional detail text, with one factory per
 * code, and the functions that fill the C error record. ClearError marks success;
 * RecordCurrentException maps the exception being handled to a code and a message.
 */
#include "bidi/error.h"

#include <new>
#include <system_error>

namespace QzBidi {

const char kUnexpectedExceptionDetail[] = "Unexpected exception was thrown";

// what() is the same text for every code; code and detail are kept apart for the record.
Error::Error(std::int32_t code, const char* detail)
    : std::runtime_error("QzBidi error"), code_(code), detail_(detail) {}

Error Error::InvalidParameter() { return Error(QZBIDI_ERROR_INVALID_PARAMETER); }
Error Error::InvalidPrinterName() { return Error(QZBIDI_ERROR_INVALID_PRINTER_NAME); }
Error Error::NotSupported() { return Error(QZBIDI_ERROR_NOT_SUPPORTED); }
Error Error::Offline() { return Error(QZBIDI_ERROR_OFFLINE); }
Error Error::AccessDenied() { return Error(QZBIDI_ERROR_ACCESS_DENIED); }
Error Error::Timeout(const char* detail) { return Error(QZBIDI_ERROR_TIMEOUT, detail); }
Error Error::InvalidResponse() { return Error(QZBIDI_ERROR_INVALID_RESPONSE); }
Error Error::OutOfMemory() { return Error(QZBIDI_ERROR_OUT_OF_MEMORY); }
Error Error::System() { return Error(QZBIDI_ERROR_SYSTEM); }
Error Error::PortBusy() { return Error(QZBIDI_ERROR_PORT_BUSY); }
// Io always names UsbPort::Read as its detail.
Error Error::Io() { return Error(QZBIDI_ERROR_IO, "UsbPort::Read"); }
Error Error::Communication(const char* detail) { return Error(QZBIDI_ERROR_COMMUNICATION, detail); }
Error Error::NoAnswer(const char* detail) { return Error(QZBIDI_ERROR_NO_ANSWER, detail); }
Error Error::Unexpected(const char* detail) { return Error(QZBIDI_ERROR_UNEXPECTED, detail); }

namespace communications {
UsbPortBusyException::UsbPortBusyException() : std::runtime_error("USB port busy") {}
}  // namespace communications

void ClearError(qzbidi_error_tag* error) noexcept {
    if (error == nullptr) return;
    error->code = QZBIDI_OK;
    error->message = nullptr;
}

namespace {
void Set(qzbidi_error_tag* error, std::int32_t code, const char* message) noexcept {
    // A null record is ignored, so every caller may pass none.
    if (error == nullptr) return;
    error->code = code;
    error->message = message;
}
}  // namespace

void RecordCurrentException(qzbidi_error_tag* error) noexcept {
    try {
        // Rethrows the active exception to sort it, so this must run inside a catch handler; with
        // none active, the rethrow calls std::terminate.
        throw;
    } catch (const std::bad_alloc&) {
        Set(error, QZBIDI_ERROR_OUT_OF_MEMORY, nullptr);
    } catch (const Error& e) {
        Set(error, e.Code(), e.Detail());
    } catch (const std::system_error&) {
        // A system_error becomes an IO code with a null message; anything not caught above becomes
        // unexpected with the fixed detail.
        Set(error, QZBIDI_ERROR_IO, nullptr);
    } catch (...) {
        Set(error, QZBIDI_ERROR_UNEXPECTED, kUnexpectedExceptionDetail);
    }
}

}  // namespace QzBidi
