// Firmware updates as the printer takes them: every part is recorded (those
// of the latest updates are kept); a sound part takes effect at once, or, with
// the restart setting, waits with the rest of its update until the printer
// restarts, provided the update was answered with status 0. Until then every
// answer carries the after-update status.
//
// Applying part p: the version-table entries whose high byte is p. A part
// that begins with the tag "QZFW" (the layout of our synthetic packages)
// brings its own version from tag bytes 8-11, since the updater sends the
// package's main version in every record; its entry p << 8 is added when the
// table has none. An untagged part sets the record's version on the entries
// present. Part 8 is recorded and never applied.
#include <algorithm>
#include <cstring>

#include "joblang/joblang.h"
#include "request_codes.h"
#include "sim/printer_state.h"

namespace qzsim {
namespace {

constexpr std::uint8_t kRecordedOnlyPart = 8;
constexpr std::uint8_t kLastAppliedPart = 7;
constexpr char kTagMark[4] = {'Q', 'Z', 'F', 'W'};
constexpr std::size_t kTagSize = 12;
constexpr std::size_t kTagVersion = 8;

bool Tagged(std::span<const std::uint8_t> data) {
    return data.size() >= kTagSize && std::memcmp(data.data(), kTagMark, sizeof kTagMark) == 0;
}

}  // namespace

std::uint32_t detail::FirmwarePartVersion(std::span<const std::uint8_t> data, std::uint32_t recorded) {
    return Tagged(data) ? joblang::LoadBe32(data.data() + kTagVersion) : recorded;
}

void PrinterModel::ReceivePart(const Item& request, detail::ItemCheck& c) {
    const std::uint8_t part = c.At(0);
    const std::uint32_t size = c.Be32At(4);
    c.Range(part >= 1 && part <= 8 && size != 0);
    c.Zero(1, 4);
    const bool sound = detail::FirmwarePartSound(request);
    if (!sound) c.Fail(rule::kFirmwarePart);

    if (!partsInRequest_) {
        partsInRequest_ = true;
        ++updates_;
    }
    RecordedFirmwarePart r;
    r.update = updates_;
    r.partId = part;
    r.flag = c.At(1);
    r.version = c.Be32At(8);
    r.size = size;
    r.sumOk = sound;
    // The data as it came: the announced size when it is there, else what
    // lies between the header and the end.
    const std::vector<std::uint8_t>& d = request.data;
    if (d.size() > detail::kFirmwarePartHeader) {
        const std::size_t available = d.size() - detail::kFirmwarePartHeader - (sound ? 4 : 0);
        r.bytes = ItemBytes(request, detail::kFirmwarePartHeader, sound ? std::size_t{size} : available);
    }
    if (sound) {
        if (switches.firmwareUpdate.apply == FirmwareApply::kImmediate) {
            ApplyPart(r);
        } else {
            staged_.push_back(r);
        }
    }
    // The record keeps the latest updates' parts; older ones go.
    const auto latest = std::find_if(firmwareParts.begin(), firmwareParts.end(), [&](const RecordedFirmwarePart& p) {
        return updates_ - p.update < firmwareHistory;
    });
    firmwareParts.erase(firmwareParts.begin(), latest);
    if (firmwareHistory > 0) firmwareParts.push_back(std::move(r));
}

std::map<std::uint16_t, std::uint32_t> PrinterModel::ApplyPart(const RecordedFirmwarePart& part) {
    std::map<std::uint16_t, std::uint32_t> changed;
    if (part.partId == kRecordedOnlyPart) return changed;
    const bool tagged = Tagged(part.bytes);
    const std::uint32_t version = detail::FirmwarePartVersion(part.bytes, part.version);
    for (auto& [id, v] : state.firmware) {
        if ((id >> 8) != part.partId) continue;
        v = version;
        changed[id] = version;
    }
    if (tagged && changed.empty() && part.partId >= 1 && part.partId <= kLastAppliedPart) {
        const auto id = static_cast<std::uint16_t>(part.partId << 8);
        state.firmware[id] = version;
        changed[id] = version;
    }
    return changed;
}

SharedBytes PrinterModel::ItemBytes(const Item& item, std::size_t offset, std::size_t count) const {
    using namespace joblang;
    const std::size_t at = item.offset;
    const bool found = at <= received_.size() && received_.size() - at >= kSharpHeaderSize + item.data.size() &&
                       received_[at] == kSharp && received_[at + 1] == kSharp &&
                       LoadBe16(received_.data() + at + kSharpCodeOffset) == item.code &&
                       LoadBe32(received_.data() + at + kSharpLengthOffset) == item.data.size();
    if (found) return received_.Slice(at + kSharpHeaderSize + offset, count);
    const auto first = item.data.begin() + static_cast<std::ptrdiff_t>(offset);
    return SharedBytes(std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(count)));
}

void PrinterModel::BeginRequest(SharedBytes received) {
    partsInRequest_ = false;
    staged_.clear();
    received_ = std::move(received);
}

void PrinterModel::EndRequest(std::uint32_t answeredStatus) {
    if (!staged_.empty() && answeredStatus == 0) {
        pending_.insert(pending_.end(), std::make_move_iterator(staged_.begin()),
                        std::make_move_iterator(staged_.end()));
        awaitingRestart_ = true;
    }
    staged_.clear();
    received_ = {};
}

std::map<std::uint16_t, std::uint32_t> PrinterModel::Restart() {
    std::map<std::uint16_t, std::uint32_t> changed;
    awaitingRestart_ = false;
    std::vector<RecordedFirmwarePart> parts;
    parts.swap(pending_);
    if (switches.firmwareUpdate.discardOnRestart) return changed;
    for (const RecordedFirmwarePart& part : parts) {
        for (const auto& [id, v] : ApplyPart(part)) changed[id] = v;
    }
    return changed;
}

}  // namespace qzsim
