// Request and answer codes as the printer knows them, and the item checker
// the request handlers share.
//
// The simulator reads the protocol on its own, as the printer does: these
// codes are written from the printer's side and never taken from the client
// library's headers, so a code the two sides read differently fails the
// exchanges between them instead of agreeing with itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/codec.h"

namespace qzsim {

namespace code {
// Requests.
inline constexpr std::uint16_t kStatus = 22;
inline constexpr std::uint16_t kFirmwarePart = 26;
inline constexpr std::uint16_t kFirmwareVersions = 27;
inline constexpr std::uint16_t kGetParameterBlock = 28;
inline constexpr std::uint16_t kFetchLog = 35;
inline constexpr std::uint16_t kFiringAdjustment = 48;
inline constexpr std::uint16_t kSetHeadVRating = 49;
inline constexpr std::uint16_t kSetHeadSerialNumber = 50;
inline constexpr std::uint16_t kWhiteFfAlignment = 62;
inline constexpr std::uint16_t kWhiteColorAlignment = 63;
inline constexpr std::uint16_t kSetIpSettings = 65;
inline constexpr std::uint16_t kSetHostName = 74;
inline constexpr std::uint16_t kGetHostName = 75;
inline constexpr std::uint16_t kSetIpAddressMethod = 76;
inline constexpr std::uint16_t kGetIpAddressMethod = 77;
inline constexpr std::uint16_t kPrinterInformation = 108;
inline constexpr std::uint16_t kPlatenRolling = 109;
inline constexpr std::uint16_t kPlatenRollingFinal = 114;
inline constexpr std::uint16_t kColorAdjustment = 116;
inline constexpr std::uint16_t kSetClock = 128;
inline constexpr std::uint16_t kSetCirculationSchedule = 130;
inline constexpr std::uint16_t kGetCirculationSchedule = 131;
inline constexpr std::uint16_t kSetHumidificationSchedule = 153;
inline constexpr std::uint16_t kGetHumidificationSchedule = 154;
inline constexpr std::uint16_t kSetHumidificationStop = 155;
inline constexpr std::uint16_t kGetHumidificationStop = 156;
inline constexpr std::uint16_t kSameColorPosition = 157;

// Answers.
inline constexpr std::uint16_t kAnswerFirmwareVersions = 4;
inline constexpr std::uint16_t kAnswerLogChunk = 6;
inline constexpr std::uint16_t kAnswerParameterBlock = 7;
inline constexpr std::uint16_t kAnswerFiringAdjustment = 34;
inline constexpr std::uint16_t kAnswerWhiteAlignment = 35;
inline constexpr std::uint16_t kAnswerSetIpSettings = 45;
inline constexpr std::uint16_t kAnswerSetHeadVRating = 52;
inline constexpr std::uint16_t kAnswerPrinterInformation = 60;
inline constexpr std::uint16_t kAnswerPlatenRolling = 61;
inline constexpr std::uint16_t kAnswerPlatenRollingFinal = 62;
inline constexpr std::uint16_t kAnswerSetHostName = 63;
inline constexpr std::uint16_t kAnswerGetHostName = 64;
inline constexpr std::uint16_t kAnswerSetIpAddressMethod = 65;
inline constexpr std::uint16_t kAnswerGetIpAddressMethod = 66;
inline constexpr std::uint16_t kAnswerSetClock = 80;
inline constexpr std::uint16_t kAnswerSetCirculationSchedule = 82;
inline constexpr std::uint16_t kAnswerGetCirculationSchedule = 83;
inline constexpr std::uint16_t kAnswerSetHeadSerialNumber = 88;
inline constexpr std::uint16_t kAnswerColorAdjustment = 97;
inline constexpr std::uint16_t kAnswerSetHumidificationSchedule = 99;
inline constexpr std::uint16_t kAnswerGetHumidificationSchedule = 100;
inline constexpr std::uint16_t kAnswerSetHumidificationStop = 101;
inline constexpr std::uint16_t kAnswerGetHumidificationStop = 102;
inline constexpr std::uint16_t kAnswerSameColorPosition = 103;
}  // namespace code

namespace detail {

// Records the breaches of one item; reads past its end give zero.
class ItemCheck {
public:
    ItemCheck(const Item& item, std::size_t base, std::vector<Violation>& violations);
    bool Length(std::size_t n);
    void Zero(std::size_t from, std::size_t to);
    void Range(bool ok);
    void ResetZero(bool reset, std::size_t from, std::size_t to);
    void Fail(const char* name);
    std::uint8_t At(std::size_t i) const;
    std::uint32_t Be32At(std::size_t i) const;
    std::size_t Size() const { return item_.data.size(); }

private:
    const Item& item_;
    std::size_t base_;
    std::vector<Violation>& violations_;
};

bool IsFlag(std::uint8_t b);
// The sum modulo 2^32 of `length` bytes from `from` as big-endian words, a
// last short word filled with zero bytes.
std::uint32_t WordSum(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t length);
// A firmware part item's size field matches its data and its sum is right.
bool FirmwarePartSound(const Item& part);
// Where a firmware part item's data begins: after its 12-byte header (id,
// flag, two zero bytes, size, version).
inline constexpr std::size_t kFirmwarePartHeader = 12;
// A firmware part's own version: the one its tag carries when its data
// begins with the tag of our synthetic packages ("QZFW", the part id, three
// zero bytes, the version big-endian), since the updater puts the package's
// main version in every record; else `recorded`, the record's.
std::uint32_t FirmwarePartVersion(std::span<const std::uint8_t> data, std::uint32_t recorded);
// Eight zero bytes: the reading requests.
void CheckEmptyRequest(ItemCheck& c);

}  // namespace detail
}  // namespace qzsim
