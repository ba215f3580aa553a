// The firmware updater's requests: status, the update with every part in one
// request, and the version table.
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "bidi/error.h"
#include "bidi/firmware_requests.h"
#include "bidi/printer_info.h"
#include "joblang/joblang.h"
#include "operation.h"

namespace QzBidi {
namespace {

using detail::Bytes;

// FirmwarePart item data: part id, flag, 2 zero bytes, size, version, the
// data, the word sum.
constexpr std::size_t kPartIdOffset = 0;
constexpr std::size_t kPartFlagOffset = 1;
constexpr std::size_t kPartSizeOffset = 4;
constexpr std::size_t kPartVersionOffset = 8;
constexpr std::size_t kPartDataOffset = 12;
constexpr std::size_t kPartSumSize = 4;
constexpr std::size_t kPartOverhead = kPartDataOffset + kPartSumSize;
static_assert(kPartFlagOffset == kPartIdOffset + 1 && kPartSizeOffset == 4 && kPartVersionOffset == kPartSizeOffset + 4);
static_assert(kPartOverhead == 16);
// The item's 32-bit length holds size + 16.
constexpr std::uint64_t kMaxPartSize = 0xFFFFFFFFu - kPartOverhead;
static_assert(kMaxPartSize == 0xFFFFFFEF);
constexpr std::int32_t kFirstPartId = 1, kLastPartId = 8;

// FirmwareVersions request data and answer layout.
constexpr std::uint8_t kVersionsSelector = 5;
constexpr std::size_t kVersionsHeader = 4;
constexpr std::size_t kVersionEntry = 16;
constexpr std::size_t kEntryVersionOffset = 4;

// The Status answer: the status word and 12 more bytes.
constexpr std::size_t kStatusAnswer = detail::kSettingAnswer;

// The longest request a 32-bit frame length carries.
constexpr std::uint64_t kMaxRequestBytes = 0xFFFFFFFFu;

// 1000 unless the record is one the printer takes: part id 1-8, flag 0,
// size 1 to kMaxPartSize, data present. No data byte is read.
void CheckPart(const qzbidi_firmware_part_tag& part) {
    detail::Require(part.part_id >= kFirstPartId && part.part_id <= kLastPartId && part.flag == 0 &&
                    part.size != 0 && part.size <= kMaxPartSize && part.data != nullptr);
}

// The serialised size of [Status, parts...], padded, in 64 bits; stops
// counting once the limit is passed, so a huge count ends early.
bool FitsOneRequest(const qzbidi_firmware_part_tag* parts, std::uint64_t count) {
    using namespace joblang;
    std::uint64_t total = kLeadInZeros + kStartCommandSize + kSharpHeaderSize + detail::kMinimumPayload +
                          kEndCommandSize + kRequestTailZeros;
    for (std::uint64_t i = 0; i < count; ++i) {
        total += kSharpHeaderSize + kPartOverhead + std::uint64_t{parts[i].size};
        if (total > kMaxRequestBytes) return false;
    }
    total += kRequestAlignment - total % kRequestAlignment;
    return total <= kMaxRequestBytes;
}

// The bytes of a part item's data before the part's own data, and after it.
using PartHead = std::array<std::uint8_t, kPartDataOffset>;
using PartSum = std::array<std::uint8_t, kPartSumSize>;

PartHead HeadOf(const qzbidi_firmware_part_tag& part) {
    PartHead head{};
    head[kPartIdOffset] = static_cast<std::uint8_t>(part.part_id);
    head[kPartFlagOffset] = part.flag;
    joblang::PutBe32(head.data() + kPartSizeOffset, part.size);
    joblang::PutBe32(head.data() + kPartVersionOffset, static_cast<std::uint32_t>(part.version));
    return head;
}

PartSum SumOf(std::span<const std::uint8_t> data) {
    PartSum sum{};
    joblang::PutBe32(sum.data(), WordSum(data));
    return sum;
}

std::size_t IndexOf(FirmwareComponentId id) {
    const auto it = std::find(kFirmwareComponentIds.begin(), kFirmwareComponentIds.end(), id);
    return static_cast<std::size_t>(it - kFirmwareComponentIds.begin());
}

Bytes CheckedStatusAnswer(Bytes reply) {
    if (reply.size() < kStatusAnswer) throw Error::InvalidResponse();
    return reply;
}

void ThrowStatus(std::uint32_t status) {
    if (status != 0) throw Error(static_cast<std::int32_t>(status));
}

}  // namespace

std::uint32_t& FirmwareVersionRecord::operator[](FirmwareComponentId id) { return versions.at(IndexOf(id)); }
std::uint32_t FirmwareVersionRecord::operator[](FirmwareComponentId id) const { return versions.at(IndexOf(id)); }

std::vector<std::uint8_t> EncodeFirmwarePart(const qzbidi_firmware_part_tag& part) {
    CheckPart(part);
    const std::span<const std::uint8_t> data(part.data, part.size);
    const PartHead head = HeadOf(part);
    const PartSum sum = SumOf(data);
    // Each byte written once: no zero fill ahead of the copy.
    std::vector<std::uint8_t> packet;
    packet.reserve(std::size_t{part.size} + kPartOverhead);
    packet.insert(packet.end(), head.begin(), head.end());
    packet.insert(packet.end(), data.begin(), data.end());
    packet.insert(packet.end(), sum.begin(), sum.end());
    return packet;
}

CommandPacket MakeStatusCommand(std::uint32_t transactionId) {
    return CommandPacket::Request(transactionId, {detail::StatusItem()});
}

CommandPacket MakeFirmwarePartCommand(std::uint32_t transactionId, const qzbidi_firmware_part_tag* parts,
                                      std::uint64_t count) {
    detail::Require(count == 0 || parts != nullptr);
    detail::Require(FitsOneRequest(parts, count));
    std::vector<Command> items;
    items.reserve(static_cast<std::size_t>(count) + 1);
    items.push_back(detail::StatusItem());
    for (std::uint64_t i = 0; i < count; ++i) {
        items.push_back(Command{static_cast<std::uint16_t>(RequestCode::FirmwarePart), EncodeFirmwarePart(parts[i]),
                                false});
    }
    return CommandPacket::Request(transactionId, std::move(items));
}

namespace {

// The request of MakeFirmwarePartCommand in its wire form, written straight
// from the records: each part's head, data and sum go to their place in the
// request, so the data is copied once (an item of its own would be a second
// copy as large as the parts). Every record is checked before the buffer is
// made.
detail::SerializedRequest SerializeFirmwarePartCommand(std::uint32_t transactionId,
                                                       const qzbidi_firmware_part_tag* parts, std::uint64_t count) {
    detail::Require(count == 0 || parts != nullptr);
    detail::Require(FitsOneRequest(parts, count));
    const Command status = detail::StatusItem();
    std::size_t itemBytes = detail::SharpCommandSize(status.data.size());
    for (std::uint64_t i = 0; i < count; ++i) {
        CheckPart(parts[i]);
        itemBytes += detail::SharpCommandSize(std::size_t{parts[i].size} + kPartOverhead);
    }
    const CommandPacket frame = CommandPacket::Request(transactionId);
    detail::RequestWriter writer(frame, itemBytes, joblang::kFrameHeaderSize);
    std::memcpy(writer.AddItem(status.code, status.data.size()), status.data.data(), status.data.size());
    for (std::uint64_t i = 0; i < count; ++i) {
        const qzbidi_firmware_part_tag& part = parts[i];
        const std::span<const std::uint8_t> data(part.data, part.size);
        std::uint8_t* out = writer.AddItem(static_cast<std::uint16_t>(RequestCode::FirmwarePart),
                                           data.size() + kPartOverhead);
        const PartHead head = HeadOf(part);
        const PartSum sum = SumOf(data);
        std::memcpy(out, head.data(), head.size());
        std::memcpy(out + kPartDataOffset, data.data(), data.size());
        std::memcpy(out + kPartDataOffset + data.size(), sum.data(), sum.size());
    }
    // The status item's answer is the one expected; the parts expect none.
    return {writer.Finish(), transactionId, 1, count > 0};
}

}  // namespace

CommandPacket MakeFirmwareVersionsCommand(std::uint32_t transactionId) {
    return CommandPacket::Request(transactionId,
                                  {detail::StatusItem(), detail::RequestItem(RequestCode::FirmwareVersions,
                                                                             Bytes{kVersionsSelector, 0, 0, 0, 0, 0, 0, 0})});
}

FirmwareVersionRecord DecodeFirmwareVersions(std::span<const std::uint8_t> data) {
    FirmwareVersionRecord record;
    record.status = StatusWordOf(data);
    if (data.size() < kVersionsHeader || (data.size() - kVersionsHeader) % kVersionEntry != 0) {
        throw Error::InvalidResponse();
    }
    for (std::size_t at = kVersionsHeader; at < data.size(); at += kVersionEntry) {
        const auto id = static_cast<FirmwareComponentId>(joblang::LoadBe16(data.data() + at));
        const std::size_t index = IndexOf(id);
        if (index == kFirmwareComponentIdCount) continue;
        record.versions[index] = joblang::LoadBe32(data.data() + at + kEntryVersionOffset);
    }
    return record;
}

std::string FormatFirmwareVersion(std::uint32_t version) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x.%02x.%04x", static_cast<unsigned>(version >> 24),
                  static_cast<unsigned>((version >> 16) & 0xFF), static_cast<unsigned>(version & 0xFFFF));
    return text;
}

std::string FirmwareVersionsToJson(const FirmwareVersionRecord& record) {
    using Id = FirmwareComponentId;
    struct Member {
        const char* key;
        Id id;
    };
    static constexpr Member kAlways[] = {
        {"main_pcb_firmware", Id::MainPcb},         {"actuator_pcb_firmware_1", Id::Actuator1},
        {"actuator_pcb_firmware_2", Id::Actuator2}, {"actuator_pcb_firmware_3", Id::Actuator3},
        {"message_data", Id::MessageData},          {"font_data", Id::FontData},
        {"test_print_data", Id::TestPrintData},     {"head_firmware_color_a", Id::HeadColorA},
        {"head_firmware_color_b", Id::HeadColorB},  {"head_firmware_white_a", Id::HeadWhiteA},
        {"head_firmware_white_b", Id::HeadWhiteB},  {"lcd_firmware", Id::Lcd},
    };
    nlohmann::json doc = nlohmann::json::object();
    for (const Member& m : kAlways) doc[m.key] = FormatFirmwareVersion(record[m.id]);
    if (record[Id::HeadSpecialA] != 0 || record[Id::HeadSpecialB] != 0) {
        doc["head_firmware_special_a"] = FormatFirmwareVersion(record[Id::HeadSpecialA]);
        doc["head_firmware_special_b"] = FormatFirmwareVersion(record[Id::HeadSpecialB]);
        if (record[Id::Actuator4] != 0) doc["actuator_pcb_firmware_4"] = FormatFirmwareVersion(record[Id::Actuator4]);
    }
    return doc.dump();
}

std::uint32_t GetPrinterStatus(const Printer& printer) {
    return StatusWordOf(
        CheckedStatusAnswer(detail::Run(printer, ResponseCode::Status, MakeStatusCommand)));
}

void UpdateFirmware(const Printer& printer, const qzbidi_firmware_part_tag* parts, std::uint64_t count) {
    const Bytes reply = CheckedStatusAnswer(detail::Run(printer, ResponseCode::Status, [&](std::uint32_t id) {
        return SerializeFirmwarePartCommand(id, parts, count);
    }));
    ThrowStatus(StatusWordOf(reply));
}

std::string GetFirmwareVersions(const Printer& printer) {
    const Bytes reply = detail::Run(printer, ResponseCode::FirmwareVersions, MakeFirmwareVersionsCommand);
    const FirmwareVersionRecord record = DecodeFirmwareVersions(reply);
    ThrowStatus(record.status);
    return FirmwareVersionsToJson(record);
}

}  // namespace QzBidi
