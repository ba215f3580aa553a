#include "bidi/ports.h"

#include "platform/sync.h"
#include "platform/winerror.h"

namespace QzBidi {

Error ErrorFromWin32(std::uint32_t win32Error) {
    switch (win32Error) {
    case win::ERROR_ACCESS_DENIED: return Error::AccessDenied();
    case win::ERROR_INVALID_PRINTER_NAME: return Error::InvalidPrinterName();
    // The printer is gone or does not answer: the user is to check it, not
    // to call for help.
    case win::ERROR_DEVICE_NOT_CONNECTED:
    case win::ERROR_DEV_NOT_EXIST: return Error::Offline();
    case win::ERROR_NOT_READY:
    case win::ERROR_GEN_FAILURE:
    case win::ERROR_IO_DEVICE: return Error::Communication();
    case win::WAIT_TIMEOUT: return Error::Timeout();
    default: return Error::System();
    }
}

}  // namespace QzBidi
