// The printer's JSON documents as fwupdate reads them. Parsing never
// throws: a text that does not parse, or a member of the wrong type or
// form, is an invalid document (1006).
#include <nlohmann/json.hpp>

#include "firmware/update.h"

namespace firmware {
namespace {

// The object of a text, or a discarded value.
nlohmann::json ParseObject(std::string_view text) {
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!doc.is_object()) return nlohmann::json(nlohmann::json::value_t::discarded);
    return doc;
}

// The value of a hexadecimal digit, or -1.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const std::string* StringMember(const nlohmann::json& doc, const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return nullptr;
    return &it->get_ref<const std::string&>();
}

}  // namespace

std::optional<FirmwareVersion> ParseVersionText(const nlohmann::json& document, std::string_view key) {
    if (!document.is_object()) return std::nullopt;
    const auto it = document.find(key);
    if (it == document.end()) return kUnknownVersion;
    if (!it->is_string()) return std::nullopt;
    // "hh.hh.hhhh": the dots at 5 and 2 dropped, the eight digits left are
    // major << 24 | minor << 16 | build.
    const std::string& text = it->get_ref<const std::string&>();
    if (text.size() != 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
    FirmwareVersion version = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 2 || i == 5) continue;
        const int digit = HexDigit(text[i]);
        if (digit < 0) return std::nullopt;
        version = version << 4 | static_cast<FirmwareVersion>(digit);
    }
    return version;
}

int ParsePrinterVersions(std::string_view text, PrinterVersionSet& set) {
    const nlohmann::json doc = ParseObject(text);
    if (doc.is_discarded()) return kInvalidDocument;
    PrinterVersionSet read{};
    for (std::size_t i = 0; i < kPrinterVersionCount; ++i) {
        const std::optional<FirmwareVersion> version = ParseVersionText(doc, kPrinterVersionKeys[i]);
        if (!version) return kInvalidDocument;
        read[i] = *version;
    }
    set = read;
    return 0;
}

int ParsePrinterInfo(std::string_view text, std::string& productCode, std::string& serialNumber,
                     std::string& macAddress) {
    const nlohmann::json doc = ParseObject(text);
    if (doc.is_discarded()) return kInvalidDocument;
    const std::string* code = StringMember(doc, "digits_18_code");
    const std::string* serial = StringMember(doc, "serial_number");
    const std::string* mac = StringMember(doc, "mac_address");
    if (code == nullptr || serial == nullptr || mac == nullptr) return kInvalidDocument;
    productCode = *code;
    serialNumber = *serial;
    macAddress = *mac;
    return 0;
}

bool IsSupportedProductCode(std::string_view productCode) {
    const std::string_view head = productCode.substr(0, kProductCodeLength);
    if (head.size() != kProductCodeLength) return false;
    for (std::size_t i = 0; i < kProductCodeLength; ++i) {
        char c = head[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != kSupportedProductCode[i]) return false;
    }
    return true;
}

}  // namespace firmware
