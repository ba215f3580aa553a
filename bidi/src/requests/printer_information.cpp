/*
 * Decodes the 46-byte printer information answer into two texts and a MAC address, and renders
 * them as JSON. Each 18-byte text field ends at its first zero byte. The six MAC bytes become
 * colon-separated lowercase hex. The status word is stored but not thrown, and it is left out of
 * the JSON.
 */
#include <algorithm>
#include <nlohmann/json.hpp>

#include "bidi/error.h"
#include "bidi/printer_info.h"
#include "operation.h"

namespace QzBidi {
namespace {

// Answer 60: status word, two 18-byte texts (zero bytes after a shorter
// one), the six MAC bytes.
constexpr std::size_t kCodeOffset = 4;
constexpr std::size_t kSerialOffset = 22;
constexpr std::size_t kMacOffset = 40;
constexpr std::size_t kTextBytes = 18;
constexpr std::size_t kMacBytes = 6;
constexpr std::size_t kAnswerSize = kMacOffset + kMacBytes;
static_assert(kSerialOffset == kCodeOffset + kTextBytes && kMacOffset == kSerialOffset + kTextBytes);
static_assert(kAnswerSize == 46);

std::string FieldText(const std::uint8_t* field) {
    // A text that fills all 18 bytes needs no terminator; the search stops at the field end.
    return std::string(field, std::find(field, field + kTextBytes, std::uint8_t{0}));
}

}  // namespace

std::string FormatHexByte(std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // The high nibble comes first, in lowercase: 0xA7 gives "a7".
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

PrinterInformation DecodePrinterInformation(std::span<const std::uint8_t> payload) {
    // Both texts are decoded even when the status word is nonzero.
    if (payload.size() < kAnswerSize) throw Error::InvalidResponse();
    PrinterInformation info;
    info.status = StatusWordOf(payload);
    info.digits18Code = FieldText(payload.data() + kCodeOffset);
    info.serialNumber = FieldText(payload.data() + kSerialOffset);
    for (std::size_t i = 0; i < kMacBytes; ++i) {
        // Six bytes 00 1B 44 11 3A B7 become "00:1b:44:11:3a:b7".
        if (i != 0) info.macAddress += ':';
        info.macAddress += FormatHexByte(payload[kMacOffset + i]);
    }
    return info;
}

std::string PrinterInformationToJson(const PrinterInformation& info) {
    nlohmann::json doc = nlohmann::json::object();
    doc["digits_18_code"] = info.digits18Code;
    doc["mac_address"] = info.macAddress;
    doc["serial_number"] = info.serialNumber;
    return doc.dump();
}

PrinterInformation GetPrinterInformation(const Printer& printer) {
    const detail::Bytes reply =
        detail::Run(printer, ResponseCode::PrinterInformation, detail::StatusAnd(RequestCode::PrinterInformation));
    return DecodePrinterInformation(reply);
}

}  // namespace QzBidi
