// The strict checks of the request items: the shape of the item list, each
// payload's exact length, zero pad and reserved bytes, the ranges the
// library promises to keep, zero values in reset forms, and firmware parts.
#include <algorithm>
#include <cstring>

#include "joblang/joblang.h"
#include "request_codes.h"
#include "sim/printer_state.h"

namespace qzsim {
namespace {

using namespace code;

// The operations that go after a status item.
bool WithStatus(std::uint16_t c) {
    switch (c) {
    case kFiringAdjustment: case kSetHeadVRating: case kSetHeadSerialNumber: case kWhiteFfAlignment:
    case kWhiteColorAlignment: case kSetIpSettings: case kSetHostName: case kGetHostName:
    case kSetIpAddressMethod: case kGetIpAddressMethod: case kPrinterInformation: case kPlatenRolling:
    case kPlatenRollingFinal: case kColorAdjustment: case kSetClock: case kSetCirculationSchedule:
    case kGetCirculationSchedule: case kSetHumidificationSchedule: case kGetHumidificationSchedule:
    case kSetHumidificationStop: case kGetHumidificationStop: case kSameColorPosition: case kFirmwareVersions:
        return true;
    default:
        return false;
    }
}

}  // namespace

void PrinterModel::CheckItemList(const std::vector<Item>& items, std::size_t base,
                                 std::vector<Violation>& violations) const {
    // An item nobody answers is a violation of its own (no-handler).
    for (const Item& item : items) {
        if (item.code != kStatus && item.code != kFirmwarePart && item.code != kGetParameterBlock &&
            item.code != kFetchLog && !WithStatus(item.code)) {
            return;
        }
    }
    auto codeAt = [&](std::size_t i) { return items[i].code; };
    bool ok = false;
    if (items.size() == 1) {
        ok = codeAt(0) == kStatus || codeAt(0) == kGetParameterBlock || codeAt(0) == kFetchLog;
    } else if (items.size() >= 2 && codeAt(0) == kStatus) {
        const bool allParts = std::all_of(items.begin() + 1, items.end(),
                                          [](const Item& i) { return i.code == kFirmwarePart; });
        ok = allParts || (items.size() == 2 && WithStatus(codeAt(1)));
    }
    if (!ok) violations.push_back({rule::kItemList, base + (items.empty() ? 0 : items.front().offset)});
}

void PrinterModel::CheckStatusItem(const Item& request, std::size_t base, std::vector<Violation>& violations) const {
    detail::ItemCheck c(request, base, violations);
    detail::CheckEmptyRequest(c);
}

// ---- One item --------------------------------------------------------------

namespace detail {

ItemCheck::ItemCheck(const Item& item, std::size_t base, std::vector<Violation>& violations)
    : item_(item), base_(base), violations_(violations) {}

bool ItemCheck::Length(std::size_t n) {
    if (item_.data.size() == n) return true;
    Fail(rule::kPayloadLength);
    return false;
}

void ItemCheck::Zero(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < item_.data.size(); ++i) {
        if (item_.data[i] != 0) {
            Fail(rule::kReservedBytes);
            return;
        }
    }
}

void ItemCheck::Range(bool ok) {
    if (!ok) Fail(rule::kValueRange);
}

void ItemCheck::ResetZero(bool reset, std::size_t from, std::size_t to) {
    if (!reset) return;
    for (std::size_t i = from; i < to && i < item_.data.size(); ++i) {
        if (item_.data[i] != 0) {
            Fail(rule::kResetValues);
            return;
        }
    }
}

void ItemCheck::Fail(const char* name) {
    // The offset of the item's "##" in the frame.
    violations_.push_back({name, base_ + item_.offset});
}

std::uint8_t ItemCheck::At(std::size_t i) const { return i < item_.data.size() ? item_.data[i] : 0; }

std::uint32_t ItemCheck::Be32At(std::size_t i) const {
    return (std::uint32_t{At(i)} << 24) | (std::uint32_t{At(i + 1)} << 16) | (std::uint32_t{At(i + 2)} << 8) |
           At(i + 3);
}

bool IsFlag(std::uint8_t b) { return b <= 1; }

void CheckEmptyRequest(ItemCheck& c) {
    c.Length(8);
    c.Zero(0, 8);
}

std::uint32_t WordSum(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; i += 4) {
        std::uint8_t word[4] = {0, 0, 0, 0};
        std::memcpy(word, bytes.data() + from + i, std::min<std::size_t>(4, length - i));
        sum += joblang::LoadBe32(word);
    }
    return sum;
}

// Part id, flag, 2 zero bytes, size, version, data, word sum: 16 bytes
// around the data.
bool FirmwarePartSound(const Item& part) {
    const std::vector<std::uint8_t>& d = part.data;
    if (d.size() < 16) return false;
    const std::size_t size = joblang::LoadBe32(d.data() + 4);
    return d.size() - 16 == size && WordSum(d, 12, size) == joblang::LoadBe32(d.data() + 12 + size);
}

}  // namespace detail
}  // namespace qzsim
