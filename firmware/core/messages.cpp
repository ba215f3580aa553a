// Which message a request's code brings: a warning that keeps the page, a
// failure text that ends the pass on the finish page, or the way to the
// restart of a printer that may hold an update.
#include "firmware/update.h"

#include "bidi/qzbidi.h"

namespace firmware {
namespace {

// String ids of the program's messages.
constexpr std::uint32_t kPrinterOperating = 155;
constexpr std::uint32_t kCommunicationError = 158;
constexpr std::uint32_t kPrinterFailed = 159;
constexpr std::uint32_t kSettingChangeFailed = 160;
constexpr std::uint32_t kUnexpectedError = 161;
constexpr std::uint32_t kCheckConnection = 130;
constexpr std::uint32_t kSelectPackage = 147;
constexpr std::uint32_t kUpdateMayBeHeld = 162;
constexpr std::uint32_t kUpdateStillHeld = 163;
constexpr std::uint32_t kUpdateHeldEarlier = 164;

// The printer is busy with something else: 1 and 14 to 18.
bool IsPrinterBusy(int code) { return code == 1 || (code >= 14 && code <= 18); }

}  // namespace

std::uint32_t GetRetryMessage(int code) {
    if (IsPrinterBusy(code)) return kPrinterOperating;
    if (qzbidi_error_kind_of(code) == QZBIDI_KIND_PORT_BUSY) return kCommunicationError;
    return 0;
}

std::uint32_t GetHeldUpdateMessage(HeldUpdateStep step, int code) {
    switch (step) {
    case HeldUpdateStep::kSent:
        return qzbidi_error_kind_of(code) == QZBIDI_KIND_UNANSWERED ? kUpdateMayBeHeld : 0;
    case HeldUpdateStep::kChosen:
        return IsPrinterBusy(code) ? kUpdateHeldEarlier : 0;
    case HeldUpdateStep::kRestarted:
        return IsPrinterBusy(code) ? kUpdateStillHeld : 0;
    }
    return 0;
}

std::uint32_t GetFailMessage(int code) {
    if (code == 0 || GetRetryMessage(code) != 0) return 0;
    if (code == 6) return kPrinterFailed;
    if (code == 7) return kSettingChangeFailed;
    // The package is at fault, not the connection: the finish page's Next
    // leads back to the package page.
    if (code == kPartOutsidePackage) return kSelectPackage;
    return qzbidi_error_kind_of(code) == QZBIDI_KIND_HOST ? kUnexpectedError : kCheckConnection;
}

}  // namespace firmware
