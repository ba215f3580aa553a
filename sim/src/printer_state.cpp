// The printer's answers to the maintenance and firmware requests, from its
// state. Every item is checked first; a broken item still gets its answer,
// so the library's side of the conversation goes on.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "joblang/joblang.h"
#include "request_codes.h"
#include "sim/printer_state.h"

namespace qzsim {
namespace {

using namespace code;
using detail::ItemCheck;
using Bytes = std::vector<std::uint8_t>;

// Answer layouts.
constexpr std::size_t kSettingAnswer = 16;  // status word and 12 zero bytes
constexpr std::size_t kInfoCode = 4, kInfoSerial = 22, kInfoMac = 40, kInfoSize = 46, kInfoText = 18;
constexpr std::size_t kBlockValue1 = 8, kBlockValue2 = 12, kBlockLength = 16, kBlockData = 20;
constexpr std::size_t kChunkHeader = 16;
constexpr std::size_t kHostNameBytes = 32;
constexpr std::size_t kHumidificationAnswer = 64;
constexpr std::size_t kVersionEntry = 16;
constexpr std::uint32_t kUnknownBlockStatus = 1;

Item Make(std::uint16_t answer, Bytes payload) { return Item{answer, std::move(payload), 0}; }
Item Setting(std::uint16_t answer) { return Make(answer, Bytes(kSettingAnswer, 0)); }


void PutBe16Signed(Bytes& data, std::size_t at, std::int16_t v) {
    if (at + 2 <= data.size()) joblang::PutBe16(data.data() + at, static_cast<std::uint16_t>(v));
}

std::int8_t Signed(std::uint8_t b) { return static_cast<std::int8_t>(b); }

bool IsHour(std::uint8_t h) { return h <= 23 || h == 255; }
bool IsMinute(std::uint8_t m) { return m <= 59 || m == 255; }

}  // namespace

std::map<std::uint32_t, ParameterBlockState> PrinterState::DefaultBlocks() {
    std::map<std::uint32_t, ParameterBlockState> blocks;
    ParameterBlockState network{1, 0, Bytes(72, 0)};
    const std::uint8_t ip[12] = {192, 168, 0, 10, 255, 255, 255, 0, 192, 168, 0, 254};
    std::memcpy(network.data.data() + block::kIpSettingsOffset, ip, sizeof ip);
    blocks[block::kNetwork] = std::move(network);
    blocks[block::kAlignment] = ParameterBlockState{1, 0, Bytes(60, 0)};
    ParameterBlockState heads{1, 0, Bytes(438, 0)};
    for (std::size_t i = 0; i < 6; ++i) heads.data[block::kVRatings + i] = 9;
    blocks[block::kHeads] = std::move(heads);
    return blocks;
}

std::map<std::uint16_t, std::uint32_t> PrinterState::DefaultFirmware() {
    return {{0x0100, 0x01020003}, {0x0200, 0x01000001}, {0x0201, 0x01000001}, {0x0202, 0x01000001},
            {0x0300, 0x01000000}, {0x0400, 0x01000000}, {0x0500, 0x01000000}, {0x0600, 0x01000002},
            {0x0601, 0x01000002}, {0x0602, 0x01000002}, {0x0603, 0x01000002}, {0x0700, 0x01000004}};
}

std::vector<std::uint8_t> GenerateLog(const LogSettings& log) {
    Bytes out(log.size);
    // A cheap sequence that repeats only after 2^32 bytes, so a chunk out of
    // place shows.
    std::uint32_t x = 0x9E3779B9u;
    for (std::size_t i = 0; i < out.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

std::string FormatVersion(std::uint32_t version) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x.%02x.%04x", version >> 24, (version >> 16) & 0xFF, version & 0xFFFF);
    return text;
}

namespace {

// ---- Answers of the reading requests ----------------------------------------

Item InformationAnswer(const PrinterState& s, const PrinterSwitches& sw) {
    Bytes p(kInfoSize, 0);
    auto field = [&](std::size_t at, const std::string& text, const std::optional<Bytes>& raw) {
        if (raw) {
            std::copy_n(raw->begin(), std::min(raw->size(), kInfoText), p.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            std::memcpy(p.data() + at, text.data(), std::min(text.size(), kInfoText));
        }
    };
    field(kInfoCode, s.digits18Code, sw.rawCodeField);
    field(kInfoSerial, s.serialNumber, sw.rawSerialField);
    std::memcpy(p.data() + kInfoMac, s.mac.data(), s.mac.size());
    return Make(kAnswerPrinterInformation, std::move(p));
}

Item BlockAnswer(const PrinterState& s, const PrinterSwitches& sw, std::uint32_t id) {
    const auto it = s.blocks.find(id);
    if (it == s.blocks.end()) {
        Bytes p(kBlockData + 4, 0);
        joblang::PutBe32(p.data(), kUnknownBlockStatus);
        return Make(kAnswerParameterBlock, std::move(p));
    }
    const ParameterBlockState& b = it->second;
    const std::size_t n = b.data.size();
    Bytes p(kBlockData + n + 4, 0);
    joblang::PutBe32(p.data() + kBlockValue1, static_cast<std::uint32_t>(b.value1));
    joblang::PutBe32(p.data() + kBlockValue2, static_cast<std::uint32_t>(b.value2));
    joblang::PutBe32(p.data() + kBlockLength, static_cast<std::uint32_t>(n + (sw.blockLengthBeyond ? 100 : 0)));
    if (n != 0) std::memcpy(p.data() + kBlockData, b.data.data(), n);
    std::uint32_t sum = detail::WordSum(p, kBlockData, n);
    if (sw.blockWrongSum) sum += 1;
    joblang::PutBe32(p.data() + kBlockData + n, sum);
    return Make(kAnswerParameterBlock, std::move(p));
}

Item CirculationAnswer(const PrinterState& s) {
    const std::size_t count = s.circulation.size();
    Bytes p(8 + 4 * count, 0);
    p[4] = static_cast<std::uint8_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        p[8 + 4 * i] = s.circulation[i].mode;
        p[10 + 4 * i] = s.circulation[i].hour;
        p[11 + 4 * i] = s.circulation[i].minute;
    }
    return Make(kAnswerGetCirculationSchedule, std::move(p));
}

Item HumidificationAnswer(const PrinterState& s) {
    Bytes p(kHumidificationAnswer, 0);
    p[4] = 7;
    for (std::size_t day = 0; day < 7; ++day) {
        std::uint8_t* e = p.data() + 8 + 8 * day;
        const HumidificationSlot& slot = s.humidification[day];
        e[0] = 1;
        e[1] = (s.humidificationCancelled && day == 0) ? 255 : static_cast<std::uint8_t>(day);
        e[2] = slot.startHour;
        e[3] = slot.startMinute;
        e[4] = slot.endHour;
        e[5] = slot.endMinute;
    }
    return Make(kAnswerGetHumidificationSchedule, std::move(p));
}

Item VersionsAnswer(const PrinterState& s, const PrinterSwitches& sw) {
    std::vector<std::pair<std::uint16_t, std::uint32_t>> entries(s.firmware.begin(), s.firmware.end());
    if (sw.versionsDropId) {
        std::erase_if(entries, [&](const auto& e) { return e.first == *sw.versionsDropId; });
    }
    if (sw.versionsUnknownId) entries.emplace_back(*sw.versionsUnknownId, 0x01000000);
    if (sw.versionsDuplicateId) {
        if (const auto it = s.firmware.find(*sw.versionsDuplicateId); it != s.firmware.end()) {
            entries.emplace_back(it->first, it->second + 1);
        }
    }
    Bytes p(4 + kVersionEntry * entries.size() + sw.versionsExtraBytes, 0);
    joblang::PutBe32(p.data(), sw.versionsStatus.value_or(0));
    std::size_t at = 4;
    for (const auto& [id, version] : entries) {
        joblang::PutBe16(p.data() + at, id);
        joblang::PutBe32(p.data() + at + 4, version);
        at += kVersionEntry;
    }
    return Make(kAnswerFirmwareVersions, std::move(p));
}

std::vector<Item> LogAnswer(const PrinterState& s, const PrinterSwitches& sw) {
    const Bytes log = GenerateLog(s.log);
    const std::size_t chunk = std::max<std::uint32_t>(s.log.chunkSize, 1);
    struct Chunk {
        std::uint32_t number;
        std::size_t from, length;
        bool last;
    };
    std::vector<Chunk> chunks;
    for (std::size_t at = 0, n = 0; at < log.size() || n == 0; at += chunk, ++n) {
        chunks.push_back({static_cast<std::uint32_t>(n), at, std::min(chunk, log.size() - at), false});
        if (log.empty()) break;
    }
    if (sw.logEmptyLastChunk) chunks.push_back({static_cast<std::uint32_t>(chunks.size()), log.size(), 0, false});
    if (!sw.logNoLast) chunks.back().last = true;

    if (sw.logOrder == ChunkOrder::kReversed) std::reverse(chunks.begin(), chunks.end());
    if (sw.logOrder == ChunkOrder::kShuffled) {
        std::mt19937 random(s.log.seed);
        std::shuffle(chunks.begin(), chunks.end(), random);
    }
    std::vector<Item> items;
    for (const Chunk& c : chunks) {
        const int copies = sw.logRepeat && *sw.logRepeat == c.number ? 2 : 1;
        for (int k = 0; k < copies; ++k) {
            Bytes p(kChunkHeader + c.length, 0);
            joblang::PutBe32(p.data(), s.log.firstWord);
            joblang::PutBe32(p.data() + 4, c.number);
            std::uint32_t length = static_cast<std::uint32_t>(c.length);
            if (sw.logLengthBeyond && items.size() == 1) length += 1;
            joblang::PutBe32(p.data() + 8, length);
            p[12] = c.last ? 1 : 0;
            if (c.length != 0) std::memcpy(p.data() + kChunkHeader, log.data() + c.from, c.length);
            items.push_back(Make(kAnswerLogChunk, std::move(p)));
            if (sw.logShortItem && items.size() == 1) items.push_back(Make(kAnswerLogChunk, Bytes(15, 0)));
        }
    }
    return items;
}

}  // namespace

std::optional<std::vector<Item>> PrinterModel::Answer(const Item& request, std::size_t base,
                                                     std::vector<Violation>& violations) {
    ItemCheck c(request, base, violations);
    PrinterState& s = state;
    auto one = [](Item item) { return std::optional<std::vector<Item>>(std::vector<Item>{std::move(item)}); };
    const bool reset1 = c.At(1) == 1;

    switch (request.code) {
    case kSetIpAddressMethod: {
        c.Length(8);
        c.Zero(4, 8);
        const std::uint32_t method = c.Be32At(0);
        c.Range(method <= 1);
        if (method <= 1) s.ipAddressMethod = method;
        return one(Setting(kAnswerSetIpAddressMethod));
    }
    case kGetIpAddressMethod: {
        detail::CheckEmptyRequest(c);
        Bytes p(8, 0);
        joblang::PutBe32(p.data() + 4, s.ipAddressMethod);
        return one(Make(kAnswerGetIpAddressMethod, std::move(p)));
    }
    case kSetIpSettings: {
        if (c.Length(12)) {
            Bytes& data = s.blocks[block::kNetwork].data;
            if (data.size() < block::kIpSettingsOffset + 12) data.resize(block::kIpSettingsOffset + 12, 0);
            std::memcpy(data.data() + block::kIpSettingsOffset, request.data.data(), 12);
        }
        return one(Setting(kAnswerSetIpSettings));
    }
    case kSetHostName: {
        if (c.Length(kHostNameBytes)) {
            const auto end = std::find(request.data.begin(), request.data.end(), 0);
            s.hostName.assign(request.data.begin(), end);
            // Zero bytes after the name are pad.
            c.Zero(static_cast<std::size_t>(end - request.data.begin()), kHostNameBytes);
        }
        return one(Setting(kAnswerSetHostName));
    }
    case kGetHostName: {
        detail::CheckEmptyRequest(c);
        Bytes p(4 + kHostNameBytes, 0);
        std::copy_n(s.hostName.begin(), std::min(s.hostName.size(), kHostNameBytes), p.begin() + 4);
        return one(Make(kAnswerGetHostName, std::move(p)));
    }
    case kSetClock:
        c.Length(8);
        c.Zero(4, 8);
        s.clock = c.Be32At(0);
        return one(Setting(kAnswerSetClock));
    case kPrinterInformation:
        detail::CheckEmptyRequest(c);
        return one(InformationAnswer(s, switches));
    case kSetCirculationSchedule: {
        const std::size_t count = c.At(0);
        c.Range(count >= 1 && count <= 8);
        c.Length(std::max<std::size_t>(8, 4 + 4 * count));
        c.Zero(1, 4);
        std::vector<CirculationEntry> entries;
        bool cancel = false;
        for (std::size_t i = 0; i < count && i < 8; ++i) {
            const CirculationEntry e{c.At(4 + 4 * i), c.At(6 + 4 * i), c.At(7 + 4 * i)};
            c.Zero(5 + 4 * i, 6 + 4 * i);
            if (count == 1 && e.mode == 1 && e.hour == 255 && e.minute == 255) {
                cancel = true;  // the cancel form
                break;
            }
            c.Range((e.mode == 1 || e.mode == 2) && e.hour <= 23 && e.minute <= 59);
            entries.push_back(e);
        }
        s.circulation = cancel ? std::vector<CirculationEntry>{} : std::move(entries);
        return one(Setting(kAnswerSetCirculationSchedule));
    }
    case kGetCirculationSchedule:
        detail::CheckEmptyRequest(c);
        return one(CirculationAnswer(s));
    case kSetHumidificationSchedule: {
        const std::size_t count = c.At(0);
        c.Range(count >= 1 && count <= 8);
        c.Length(8 + 8 * count);
        c.Zero(1, 8);
        std::array<HumidificationSlot, 7> week{};
        bool cancelled = false;
        for (std::size_t i = 0; i < count && i < 8; ++i) {
            const std::size_t at = 8 + 8 * i;
            if (c.At(at) != 1) c.Fail(rule::kReservedBytes);
            c.Zero(at + 6, at + 8);
            const std::uint8_t day = c.At(at + 1);
            if (day == 255 && i == 0) {
                cancelled = true;
                break;
            }
            const HumidificationSlot slot{c.At(at + 2), c.At(at + 3), c.At(at + 4), c.At(at + 5)};
            // Day 255 after the first entry is in the library's range; it fills no slot.
            c.Range((day <= 6 || day == 255) && IsHour(slot.startHour) && IsMinute(slot.startMinute) &&
                    IsHour(slot.endHour) && IsMinute(slot.endMinute));
            if (day <= 6) week[day] = slot;
        }
        s.humidification = cancelled ? std::array<HumidificationSlot, 7>{} : week;
        s.humidificationCancelled = cancelled;
        return one(Setting(kAnswerSetHumidificationSchedule));
    }
    case kGetHumidificationSchedule:
        detail::CheckEmptyRequest(c);
        return one(HumidificationAnswer(s));
    case kSetHumidificationStop: {
        c.Length(8);
        c.Zero(1, 8);
        const std::uint8_t option = c.At(0);
        c.Range(option >= 1 && option <= 3);
        if (option >= 1 && option <= 3) s.humidificationStop = option;
        return one(Setting(kAnswerSetHumidificationStop));
    }
    case kGetHumidificationStop: {
        detail::CheckEmptyRequest(c);
        Bytes p(8, 0);
        p[4] = s.humidificationStop;
        return one(Make(kAnswerGetHumidificationStop, std::move(p)));
    }
    case kSetHeadSerialNumber: {
        c.Length(16);
        c.Zero(0, 3);
        c.Zero(4, 7);
        const std::uint8_t group = c.At(3), flag = c.At(7);
        c.Range(group <= 2 && flag <= 1);
        std::string serial;
        std::size_t i = 8;
        for (; i < 16 && c.At(i) != 0; ++i) serial += static_cast<char>(c.At(i));
        c.Zero(i, 16);
        if (group <= 2 && flag <= 1) s.headSerials[group][flag] = serial;
        return one(Setting(kAnswerSetHeadSerialNumber));
    }
    case kSetHeadVRating: {
        c.Length(16);
        c.Zero(0, 3);
        c.Zero(4, 7);
        c.Zero(12, 16);
        const std::uint8_t group = c.At(3), flag = c.At(7);
        const std::uint32_t rating = c.Be32At(8);
        c.Range(group <= 2 && flag <= 1 && rating <= 17);
        if (group <= 2 && flag <= 1 && rating <= 17) {
            s.blocks[block::kHeads].data.resize(std::max<std::size_t>(s.blocks[block::kHeads].data.size(), 438), 0);
            s.blocks[block::kHeads].data[block::kVRatings + 2 * group + flag] = static_cast<std::uint8_t>(rating);
        }
        return one(Setting(kAnswerSetHeadVRating));
    }
    case kColorAdjustment: {
        c.Length(8);
        c.Zero(4, 8);
        c.Range(detail::IsFlag(c.At(1)));
        c.ResetZero(reset1, 2, 4);
        const std::uint8_t group = c.At(0);
        if (group <= 2) s.colorAdjustment[group] = {Signed(c.At(2)), Signed(c.At(3))};
        return one(Setting(kAnswerColorAdjustment));
    }
    case kFiringAdjustment: {
        c.Length(8);
        const bool reset = c.At(3) == 1;
        c.Range(detail::IsFlag(c.At(3)));
        c.ResetZero(reset, 4, 8);
        s.firing[{c.At(0), c.At(1), c.At(2)}] = {Signed(c.At(4)), Signed(c.At(5)), Signed(c.At(6)), Signed(c.At(7))};
        return one(Setting(kAnswerFiringAdjustment));
    }
    case kWhiteColorAlignment:
    case kWhiteFfAlignment: {
        c.Length(8);
        c.Zero(4, 8);
        c.Range(c.At(0) <= 1 && detail::IsFlag(c.At(1)));
        c.ResetZero(reset1, 2, 4);
        // y at the pair's offset, x 48 bytes on, both as signed 16-bit.
        const std::size_t at = request.code == kWhiteColorAlignment ? block::kWhiteColorAlignment
                                                                     : block::kWhiteFfAlignment;
        Bytes& data = s.blocks[block::kAlignment].data;
        PutBe16Signed(data, at, Signed(c.At(3)));
        PutBe16Signed(data, at + block::kAlignmentX, Signed(c.At(2)));
        return one(Setting(kAnswerWhiteAlignment));
    }
    case kSameColorPosition: {
        c.Length(8);
        c.Zero(4, 8);
        const std::uint8_t mode = c.At(0), group = c.At(1);
        c.Range(mode <= 1 && group <= 2 && detail::IsFlag(c.At(2)));
        c.ResetZero(c.At(2) == 1, 3, 4);
        if (mode <= 1 && group <= 2) s.sameColorPosition[mode][group] = Signed(c.At(3));
        return one(Setting(kAnswerSameColorPosition));
    }
    case kPlatenRolling: {
        c.Length(8);
        c.Zero(3, 8);
        c.Range(detail::IsFlag(c.At(0)));
        c.ResetZero(c.At(0) == 1, 1, 3);
        s.platenRolling = {Signed(c.At(1)), Signed(c.At(2))};
        return one(Setting(kAnswerPlatenRolling));
    }
    case kPlatenRollingFinal:
        c.Length(8);
        c.Zero(4, 8);
        s.platenRollingFinal = {Signed(c.At(0)), Signed(c.At(1)), Signed(c.At(2)), Signed(c.At(3))};
        return one(Setting(kAnswerPlatenRollingFinal));
    case kGetParameterBlock:
        c.Length(8);
        c.Zero(4, 8);
        return one(BlockAnswer(s, switches, c.Be32At(0)));
    case kFetchLog:
        detail::CheckEmptyRequest(c);
        return LogAnswer(s, switches);
    case kFirmwareVersions: {
        c.Length(8);
        if (c.At(0) != 5) c.Fail(rule::kReservedBytes);
        c.Zero(1, 8);
        return one(VersionsAnswer(s, switches));
    }
    case kFirmwarePart:
        ReceivePart(request, c);
        return std::vector<Item>{};  // no reply expected
    default:
        return std::nullopt;
    }
}

}  // namespace qzsim
