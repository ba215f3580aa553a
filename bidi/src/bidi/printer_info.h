// The printer's identity (18-character code, serial number, MAC address) and
// the blocks of its stored parameters, checked against their word sum.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bidi/printer.h"

namespace QzBidi {

struct PrinterInformation {
    std::uint32_t status = 0;
    std::string digits18Code;
    std::string serialNumber;
    std::string macAddress;  // "00:1a:2b:3c:4d:5e"
};

// A 46-byte minimum (else 1006); each text up to its first zero, at most 18
// characters.
PrinterInformation DecodePrinterInformation(std::span<const std::uint8_t> payload);
// {"digits_18_code":...,"mac_address":...,"serial_number":...}, compact. A
// text that is not UTF-8 throws (not an Error: the C layer reports -1).
std::string PrinterInformationToJson(const PrinterInformation& info);
// Two lower-case hexadecimal digits.
std::string FormatHexByte(std::uint8_t byte);
PrinterInformation GetPrinterInformation(const Printer& printer);

struct ParameterBlock {
    std::uint32_t status = 0;
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
    std::vector<std::uint8_t> data;
};

// The sum modulo 2^32 of the bytes taken as big-endian 32-bit words from the
// start, a last short word filled with zero bytes at its end.
std::uint32_t WordSum(std::span<const std::uint8_t> bytes);

// Status word first (thrown when not 0, after a 4-byte minimum); then a
// 24-byte minimum, the length field against the payload and the word sum.
// Every shortfall or mismatch is 1006.
ParameterBlock DecodeParameterBlock(std::span<const std::uint8_t> payload);
// The one item alone, no status item before it.
ParameterBlock GetParameterBlock(const Printer& printer, std::uint32_t blockId);

}  // namespace QzBidi
