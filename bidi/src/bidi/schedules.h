// The two timetables: white-ink circulation (times of day with a normal or
// long circulation) and weekly humidification (weekday, start and end time).
// Encoding with range checks, decoding of the printer's answers, and the JSON
// documents the reads return.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bidi/printer.h"
#include "bidi/qzbidi.h"

namespace QzBidi {

// Hours and minutes of 255 mean "not set" in humidification entries; day 255
// cancels the schedule.
inline constexpr std::uint8_t kTimeNotSet = 255;
inline constexpr std::int32_t kDayCancel = 255;

// Count 0 gives the cancel payload; count above 8, a mode other than 1 or 2,
// an hour above 23 or a minute above 59 is 1000.
std::vector<std::uint8_t> EncodeCirculationSchedule(const qzbidi_circulation_schedule_tag& schedule);

struct CirculationAnswer {
    std::uint32_t status = 0;
    qzbidi_circulation_schedule_tag schedule{};
};
// An entry of 255:255 empties the schedule. Count above 8, a short payload,
// an hour or minute out of range is 1006; a mode other than 1 or 2 is 1000.
CirculationAnswer DecodeCirculationSchedule(std::span<const std::uint8_t> payload);
// {"HH:MM":"normal"|"long",...}, compact, keys in byte order.
std::string CirculationScheduleToJson(const qzbidi_circulation_schedule_tag& schedule);

// Count 0 gives the cancel payload; count above 8 or a day other than 0-6 or
// 255 is 1000; an hour other than 0-23 or 255 or a minute other than 0-59 or
// 255 is 1006. The first failing check decides.
std::vector<std::uint8_t> EncodeHumidificationSchedule(const qzbidi_humidification_schedule_tag& schedule);

struct HumidificationAnswer {
    std::uint32_t status = 0;
    qzbidi_humidification_schedule_tag schedule{};  // at most 7 entries
};
// Seven slots; a day of 255 empties the schedule. A payload under 64 bytes or
// a time out of range is 1006; a day above 6 is 1000.
HumidificationAnswer DecodeHumidificationSchedule(std::span<const std::uint8_t> payload);
// {"D":"HH:MM,HH:MM",...}; a time not set is the empty text.
std::string HumidificationScheduleToJson(const qzbidi_humidification_schedule_tag& schedule);

// The four operations; the reads throw a non-zero status word after decoding.
std::uint32_t SetCirculationSchedule(const Printer& printer, const qzbidi_circulation_schedule_tag& schedule);
std::string GetCirculationSchedule(const Printer& printer);
std::uint32_t SetHumidificationSchedule(const Printer& printer,
                                        const qzbidi_humidification_schedule_tag& schedule);
std::string GetHumidificationSchedule(const Printer& printer);

}  // namespace QzBidi
