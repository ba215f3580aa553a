// The maintenance requests: the two code tables, and one operation per
// request item. Every operation connects, builds one request job, exchanges
// it, picks the first answer item with its response code and decodes it; the
// connector is released on every path. Setting operations return the
// answer's status word; reading operations return it with their value or
// throw it as Error.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bidi/printer.h"
#include "bidi/qzbidi.h"

namespace QzBidi {

// Codes of request items.
enum class RequestCode : std::uint16_t {
    Status = 22,
    FirmwarePart = 26,
    FirmwareVersions = 27,
    GetParameterBlock = 28,
    FetchLog = 35,
    FiringAdjustment = 48,
    SetHeadVRating = 49,
    SetHeadSerialNumber = 50,
    WhiteFfAlignment = 62,
    WhiteColorAlignment = 63,
    SetIpSettings = 65,
    SetHostName = 74,
    GetHostName = 75,
    SetIpAddressMethod = 76,
    GetIpAddressMethod = 77,
    PrinterInformation = 108,
    PlatenRolling = 109,
    PlatenRollingFinal = 114,
    ColorAdjustment = 116,
    SetClock = 128,
    SetCirculationSchedule = 130,
    GetCirculationSchedule = 131,
    SetHumidificationSchedule = 153,
    GetHumidificationSchedule = 154,
    SetHumidificationStop = 155,
    GetHumidificationStop = 156,
    SameColorPosition = 157,
};

// Codes of answer items: a space of its own (35, 48 and 62 mean other things
// here than as request codes).
enum class ResponseCode : std::uint16_t {
    FirmwareVersions = 4,
    LogChunk = 6,
    ParameterBlock = 7,
    FiringAdjustment = 34,
    WhiteAlignment = 35,
    SetIpSettings = 45,
    Status = 48,
    SetHeadVRating = 52,
    PrinterInformation = 60,
    PlatenRolling = 61,
    PlatenRollingFinal = 62,
    SetHostName = 63,
    GetHostName = 64,
    SetIpAddressMethod = 65,
    GetIpAddressMethod = 66,
    SetClock = 80,
    SetCirculationSchedule = 82,
    GetCirculationSchedule = 83,
    SetHeadSerialNumber = 88,
    ColorAdjustment = 97,
    SetHumidificationSchedule = 99,
    GetHumidificationSchedule = 100,
    SetHumidificationStop = 101,
    GetHumidificationStop = 102,
    SameColorPosition = 103,
};

// Whether a request item of `code` can change the printer: a setting, a
// schedule, the clock, an adjustment or its reset, a firmware part. The
// status, the reads and the log download change nothing; a code not in the
// table counts as a change.
bool ChangesPrinter(std::uint16_t code);

// The status word that begins every answer payload: big-endian, 0 when the
// payload is shorter than 4 bytes.
std::uint32_t StatusWordOf(std::span<const std::uint8_t> payload);

// ---- Network and clock ------------------------------------------------------------

// method: 0 fixed address, 1 automatic; anything else 1000.
std::uint32_t SetIpAddressMethod(const Printer& printer, std::int32_t method);
std::uint32_t SetIpSettings(const Printer& printer, const qzbidi_ip_settings_tag& settings);
// The name's first 32 bytes, zero-filled to 32 when shorter.
std::uint32_t SetHostName(const Printer& printer, std::string_view name);

struct IpAddressMethodAnswer {
    std::uint32_t status = 0;
    std::int32_t method = 0;
};
// Method from bytes 4-7 (0 in a shorter answer); one other than 0 or 1 is
// 1000.
IpAddressMethodAnswer DecodeIpAddressMethod(std::span<const std::uint8_t> payload);
IpAddressMethodAnswer GetIpAddressMethod(const Printer& printer);

// Bytes 4-35 up to the first zero; a shorter answer is 1006, a non-zero
// status word is thrown.
std::string DecodeHostName(std::span<const std::uint8_t> payload);
std::string GetHostName(const Printer& printer);

// The printer's wall-clock time without daylight-saving correction, in
// seconds from 2000-01-01 00:00 local time, cut to 32 bits. A time the local
// conversion refuses is 1000.
std::uint32_t ClockValue(std::int64_t time);
std::uint32_t SetClock(const Printer& printer, std::int64_t time);

// ---- Humidification stop ----------------------------------------------------------

// option: 1 (30 minutes), 2 (1 hour), 3 (2 hours); anything else 1000.
std::uint32_t SetHumidificationStop(const Printer& printer, std::int32_t option);

struct HumidificationStopAnswer {
    std::uint32_t status = 0;
    std::uint8_t option = 0;
};
// Option from byte 4; one other than 1-3 is 1006 whatever the status word.
HumidificationStopAnswer DecodeHumidificationStop(std::span<const std::uint8_t> payload);
HumidificationStopAnswer GetHumidificationStop(const Printer& printer);

// ---- Heads and adjustments --------------------------------------------------------
// Head group 0 colour, 1 white, 2 FF; head flag 0 head A, 1 head B. Values are
// sent as their bytes. A reset sends its flag and zero values.

// group 0-2, flag 0-1, serial at most 8 characters; else 1000.
std::uint32_t SetHeadSerialNumber(const Printer& printer, std::uint8_t group, std::uint8_t flag,
                                  std::string_view serial);
// group 0-2, flag 0-1, rating 0-17 as an unsigned number; else 1000.
std::uint32_t SetHeadVRating(const Printer& printer, std::uint8_t group, std::uint8_t flag,
                             std::int32_t rating);
std::uint32_t ColorAdjustment(const Printer& printer, std::uint8_t group, bool reset, std::int8_t value,
                              std::int8_t secondValue);
// values: payload bytes 4-7, in the order they are sent.
std::uint32_t FiringAdjustment(const Printer& printer, std::uint8_t mode, std::uint8_t group,
                               std::uint8_t flag, bool reset, std::array<std::int8_t, 4> values);
// mode 0-1; else 1000.
std::uint32_t WhiteColorAlignment(const Printer& printer, bool reset, std::uint8_t mode, std::int8_t x,
                                  std::int8_t y);
std::uint32_t WhiteFfAlignment(const Printer& printer, bool reset, std::uint8_t mode, std::int8_t x,
                               std::int8_t y);
// mode 0-1, group 0-2; else 1000.
std::uint32_t SameColorPosition(const Printer& printer, bool reset, std::uint8_t mode, std::uint8_t group,
                                std::int8_t x);
std::uint32_t PlatenRolling(const Printer& printer, bool reset, std::int8_t rvs, std::int8_t fwd);
std::uint32_t SetPlatenRollingFinal(const Printer& printer, std::array<std::int8_t, 4> values);

}  // namespace QzBidi
