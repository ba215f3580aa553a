// The firmware updater's three requests: the printer's status alone, the
// update that carries every firmware part in one request, and the printer's
// firmware version table as the firmware versions document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bidi/command.h"
#include "bidi/printer.h"
#include "bidi/qzbidi.h"

namespace QzBidi {

// Entries of the printer's version table; the high byte is the part id that
// updates them.
enum class FirmwareComponentId : std::uint16_t {
    MainPcb = 0x0100,
    Actuator1 = 0x0200,
    Actuator2 = 0x0201,
    Actuator3 = 0x0202,
    Actuator4 = 0x0203,
    MessageData = 0x0300,
    FontData = 0x0400,
    TestPrintData = 0x0500,
    HeadColorA = 0x0600,
    HeadColorB = 0x0601,
    HeadWhiteA = 0x0602,
    HeadWhiteB = 0x0603,
    HeadSpecialA = 0x0604,
    HeadSpecialB = 0x0605,
    Lcd = 0x0700,
};

inline constexpr std::size_t kFirmwareComponentIdCount = 15;

// The ids in the order of FirmwareVersionRecord::versions.
inline constexpr std::array<FirmwareComponentId, kFirmwareComponentIdCount> kFirmwareComponentIds = {
    FirmwareComponentId::MainPcb,      FirmwareComponentId::Actuator1,     FirmwareComponentId::Actuator2,
    FirmwareComponentId::Actuator3,    FirmwareComponentId::Actuator4,     FirmwareComponentId::MessageData,
    FirmwareComponentId::FontData,     FirmwareComponentId::TestPrintData, FirmwareComponentId::HeadColorA,
    FirmwareComponentId::HeadColorB,   FirmwareComponentId::HeadWhiteA,    FirmwareComponentId::HeadWhiteB,
    FirmwareComponentId::HeadSpecialA, FirmwareComponentId::HeadSpecialB,  FirmwareComponentId::Lcd,
};

// The status word and one version per id of kFirmwareComponentIds; 0 for
// every id the answer does not name.
struct FirmwareVersionRecord {
    std::uint32_t status = 0;
    std::array<std::uint32_t, kFirmwareComponentIdCount> versions{};

    std::uint32_t& operator[](FirmwareComponentId id);
    std::uint32_t operator[](FirmwareComponentId id) const;
};

// ---- Request items ----------------------------------------------------------------

// The data of one firmware part item: part id, flag, 2 zero bytes, size and
// version (big-endian), the data, and the word sum of the data. The record is
// checked first: part id 1-8, flag 0, size 1 to 0xFFFFFFEF (so the item's
// 32-bit length holds size + 16) and data present, else 1000 before any data
// byte is read.
std::vector<std::uint8_t> EncodeFirmwarePart(const qzbidi_firmware_part_tag& part);

// [Status].
CommandPacket MakeStatusCommand(std::uint32_t transactionId);
// [Status, one part item per record, in order]; the parts expect no reply.
// Null parts with a count, or a request too long for its 32-bit frame, is
// 1000 before any data byte is read; a bad record is 1000 as it is reached.
CommandPacket MakeFirmwarePartCommand(std::uint32_t transactionId, const qzbidi_firmware_part_tag* parts,
                                      std::uint64_t count);
// [Status, FirmwareVersions with 05 00 00 00 00 00 00 00], both expecting a reply.
CommandPacket MakeFirmwareVersionsCommand(std::uint32_t transactionId);

// ---- Answers and the document -----------------------------------------------------

// The answer item of FirmwareVersions: the status word (0 below 4 bytes),
// then 16-byte entries (id BE16 at 0, version BE32 at 4); a length other than
// 4 + 16 x k is 1006. Unknown ids are skipped; a later entry of an id wins.
FirmwareVersionRecord DecodeFirmwareVersions(std::span<const std::uint8_t> data);

// The document form of a version: "%02x.%02x.%04x", always ten characters.
std::string FormatFirmwareVersion(std::uint32_t version);

// The firmware versions document, compact, keys sorted: twelve members, the
// two special heads when either is not 0, and actuator 4 with them when it
// is not 0.
std::string FirmwareVersionsToJson(const FirmwareVersionRecord& record);

// ---- Operations -------------------------------------------------------------------

// The status word of the Status answer (at least 16 bytes, else 1006).
std::uint32_t GetPrinterStatus(const Printer& printer);
// Sends every part in one request; a non-zero status word is thrown.
void UpdateFirmware(const Printer& printer, const qzbidi_firmware_part_tag* parts, std::uint64_t count);
// The firmware versions document; a non-zero status word of the version
// answer is thrown (the Status item of that answer is not examined).
std::string GetFirmwareVersions(const Printer& printer);

}  // namespace QzBidi
