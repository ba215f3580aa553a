// The printer's identity and versions, one request each.
#include <utility>

#include "firmware/update.h"
#include "held_updates.h"
#include "printer_access.h"

namespace firmware {

UpdateSession::UpdateSession(std::function<bool()> isDemo, std::function<std::u16string(std::uint32_t)> loadString)
    : isDemo_(std::move(isDemo)), loadString_(std::move(loadString)) {}

int UpdateSession::ReadPrinterInfo(std::string& productCode, std::string& serialNumber, std::string& macAddress) {
    if (Demo()) {
        // Only the product code is set, so CheckModel passes in demo while the serial number and
        // MAC address keep whatever the caller passed.
        productCode = kSupportedProductCode;
        return 0;
    }
    std::string text;
    if (const int code = detail::RunTextRequest(queue_, qzbidi_get_printer_information, text); code != 0) return code;
    // A text that came back but does not parse gives kInvalidDocument rather than the request's 0.
    return ParsePrinterInfo(text, productCode, serialNumber, macAddress);
}

int UpdateSession::CheckModel(int& supported) {
    supported = 0;
    std::string productCode, serialNumber, macAddress;
    const int code = ReadPrinterInfo(productCode, serialNumber, macAddress);
    if (code == 0 && IsSupportedProductCode(productCode)) supported = 1;
    return code;
}

int UpdateSession::ReadPrinterVersions(PrinterVersionSet& set) {
    // Demo returns before any request, so the held record is neither read nor cleared.
    if (Demo()) return 0;
    std::string text;
    if (const int code = detail::RunTextRequest(queue_, qzbidi_get_firmware_versions, text); code != 0) return code;
    // The printer shows its versions: whatever it held, it holds no more.
    held_.erase(queue_);
    // This is cleared before parsing, so even a versions text that fails to parse ends the held
    // state.
    detail::ForgetUpdateHeld(queue_);
    return ParsePrinterVersions(text, set);
}

bool UpdateSession::UpdateMayBeHeld() const {
    if (Demo()) return false;
    // The in-run set covers a note the settings could not store, and the settings cover earlier
    // runs.
    return held_.contains(queue_) || detail::IsUpdateHeld(queue_);
}

}  // namespace firmware
