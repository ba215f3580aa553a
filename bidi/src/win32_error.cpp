#include "bidi/ports.h"

#include "platform/winerror.h"

namespace QzBidi {

Error ErrorFromWin32(std::uint32_t win32Error) {
    switch (win32Error) {
    case win::ERROR_ACCESS_DENIED: return Error::AccessDenied();
    case win::ERROR_INVALID_PRINTER_NAME: return Error::InvalidPrinterName();
    default: return Error::System();
    }
}

}  // namespace QzBidi
