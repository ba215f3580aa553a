// Payloads of the job header commands, in the order the header writes them.
// Pure: each is built from the setting records (and, for the driver settings
// command, a time value) and nothing else. Bytes a payload does not name are
// zero, except in driver settings2, where they are 0xFE ("not set").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "joblang/joblang.h"
#include "imgproc/rasterprep.h"

namespace rasterprep {

std::array<std::uint8_t, joblang::kOutputTargetPayload> OutputTargetPayload(
    std::int32_t outputTarget);
std::array<std::uint8_t, joblang::kDriverVersionPayload> DriverVersionPayload(
    const YMHostInfo& host);
std::array<std::uint8_t, joblang::kDriverPcInfoPayload> DriverPcInfoPayload(const PC_INFO& pc);
std::array<std::uint8_t, joblang::kDriverSettingsPayload> DriverSettings3Payload(
    const YMJobParam& job, std::int32_t streamMode2);
// `time`: seconds since 1970, stored least significant byte first at 2-5.
std::array<std::uint8_t, joblang::kDriverSettingsPayload> DriverSettingsPayload(
    const YMJobParam& job, const YMPrintParam& print, std::uint32_t time);
std::array<std::uint8_t, joblang::kDriverSettingsPayload> DriverSettings2Payload(
    const YMJobParam& job, const YMPrintParam& print);
std::array<std::uint8_t, joblang::kPlatenPayload> PlatenPayload(const PlatenEntry& platen);
std::array<std::uint8_t, joblang::kWithRollPayload> WithRollPayload();
std::array<std::uint8_t, joblang::kOptionPayload> OptionPayload(std::uint8_t optionValue);
std::array<std::uint8_t, joblang::kPlatenHeightPayload> PlatenHeightPayload(
    std::int32_t platenHeight);
// Copies below 0 go out as 0, above 999 as 999.
std::array<std::uint8_t, joblang::kPrintCountPayload> PrintCountPayload(std::int32_t copies);
std::array<std::uint8_t, joblang::kFastModePayload> FastModePayload();
std::array<std::uint8_t, joblang::kHeadMoveModePayload> HeadMoveModePayload(std::int32_t mode);

// Length of the platen name inside its 36-byte field; nullopt when the field
// holds no terminating NUL.
std::optional<std::size_t> PlatenNameLength(const PlatenEntry& platen);

// The job name command's payload: the ANSI name converted to UTF-8, cut to at
// most 127 bytes (a plain byte cut, which may split a character), then one
// 0x00 byte.
struct JobNamePayload {
    enum class Status { kEmpty, kTooLong, kOk };
    Status status = Status::kEmpty;
    std::array<std::uint8_t, joblang::kJobNameMax> bytes{};
    std::size_t length = 0;  // NUL included: 2-128 when kOk
};
// Empty when the name is empty; too long when it has more than 128 bytes or
// no NUL inside its 129-byte field.
JobNamePayload BuildJobNamePayload(const YMJobParam& job);

}  // namespace rasterprep
