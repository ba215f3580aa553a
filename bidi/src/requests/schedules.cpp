/*
 * Converts circulation and humidification schedules between the C records callers fill and the
 * printer's payloads, and renders answers as JSON. Setters encode the record inside the request
 * build, so a bad record throws before anything is sent, and they return the status word. Getters
 * decode first, build JSON, then throw a nonzero status, so a malformed answer is reported ahead
 * of the printer's status. A count of zero encodes as a fixed cancel payload. Decoders treat an
 * hour and minute of 0xFF (circulation) or a day of kDayCancel (humidification) as an empty
 * schedule.
 */
#include "bidi/schedules.h"

#include <cstddef>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "bidi/error.h"
#include "bidi/requests.h"
#include "operation.h"

namespace QzBidi {
namespace {

using detail::Bytes;

// Caps the entry count of request records and of circulation answers.
constexpr std::size_t kMaxEntries = 8;

// Record layouts the C callers fill.
static_assert(sizeof(qzbidi_circulation_entry_tag) == 8);
// These offsets let the encoders read the record fields exactly where C callers place them.
static_assert(offsetof(qzbidi_circulation_entry_tag, mode) == 4);
static_assert(sizeof(qzbidi_circulation_schedule_tag) == 68);
static_assert(offsetof(qzbidi_circulation_schedule_tag, entries) == 4);
static_assert(sizeof(qzbidi_humidification_entry_tag) == 8);
static_assert(offsetof(qzbidi_humidification_entry_tag, start_hour) == 4);
static_assert(offsetof(qzbidi_humidification_entry_tag, end_minute) == 7);
static_assert(sizeof(qzbidi_humidification_schedule_tag) == 68);
static_assert(offsetof(qzbidi_humidification_schedule_tag, entries) == 4);

// Circulation payloads: byte 0 the count, entry i at 4 + 4i in a request and
// 8 + 4i in an answer (after the status word): mode, 0, hour, minute.
constexpr std::size_t kCirculationRequestEntries = 4;
constexpr std::size_t kCirculationAnswerCount = 4;
constexpr std::size_t kCirculationAnswerEntries = 8;
constexpr std::size_t kCirculationEntrySize = 4;
// Count 1 and one entry of mode 1 with hour and minute 0xFF, the same pair the decoder reads as
// "no schedule".
const Bytes kCirculationCancel = {1, 0, 0, 0, 1, 0, 0xFF, 0xFF};

// Humidification payloads: byte 0 the count, entry i at 8 + 8i (request and
// answer alike): 1, day, start hour, start minute, end hour, end minute, 0, 0.
constexpr std::size_t kHumidificationEntries = 8;
constexpr std::size_t kHumidificationEntrySize = 8;
// A humidification answer always carries 7 slots, giving 8 + 7 × 8 = 64 bytes.
constexpr std::size_t kHumidificationSlots = 7;
constexpr std::size_t kHumidificationAnswer = kHumidificationEntries + kHumidificationSlots * kHumidificationEntrySize;
static_assert(kHumidificationAnswer == 64);
// Count 1 and one entry at offset 8 whose day byte is 0xFF, with every time byte zero.
const Bytes kHumidificationCancel = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0, 0, 0, 0, 0, 0};

// JSON shows mode 2 as "long" and any other mode as "normal".
bool IsMode(std::int64_t mode) { return mode == 1 || mode == 2; }
// Requests accept days 0 to 6 or kDayCancel, while answers reject any day above 6 other than
// kDayCancel.
bool IsDay(std::int64_t day) { return (day >= 0 && day <= 6) || day == kDayCancel; }
// The humidification times admit "not set".
bool IsHour(std::uint8_t h) { return h <= 23 || h == kTimeNotSet; }
bool IsMinute(std::uint8_t m) { return m <= 59 || m == kTimeNotSet; }

// Both encoding and decoding use this check, and in both a bad time throws InvalidResponse.
void CheckTimes(std::uint8_t startHour, std::uint8_t startMinute, std::uint8_t endHour, std::uint8_t endMinute) {
    if (!IsHour(startHour) || !IsMinute(startMinute) || !IsHour(endHour) || !IsMinute(endMinute)) {
        throw Error::InvalidResponse();
    }
}

std::string TimeText(std::uint8_t hour, std::uint8_t minute) {
    char text[8];
    // Hour 7 and minute 5 give "07:05"; the 8-byte buffer holds even "255:255" and its terminator.
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

std::string HumidificationTimeText(std::uint8_t hour, std::uint8_t minute) {
    // Either part unset gives an empty string, so a set start with an unset end renders as
    // "08:30,".
    if (hour == kTimeNotSet || minute == kTimeNotSet) return {};
    return TimeText(hour, minute);
}

std::string ThrowStatusOr(std::uint32_t status, std::string text) {
    if (status != 0) throw Error(static_cast<std::int32_t>(status));
    return text;
}

}  // namespace

Bytes EncodeCirculationSchedule(const qzbidi_circulation_schedule_tag& schedule) {
    // A count above 8 throws InvalidParameter, and a count of 0 sends the cancel payload.
    detail::Require(schedule.count <= kMaxEntries);
    if (schedule.count == 0) return kCirculationCancel;
    // The payload takes 4 + 4n bytes, so two entries need 12; byte 1 of each entry stays 0.
    Bytes payload(kCirculationRequestEntries + kCirculationEntrySize * schedule.count, 0);
    payload[0] = schedule.count;
    for (std::size_t i = 0; i < schedule.count; ++i) {
        const qzbidi_circulation_entry_tag& e = schedule.entries[i];
        detail::Require(IsMode(e.mode) && e.hour <= 23 && e.minute <= 59);
        std::uint8_t* p = payload.data() + kCirculationRequestEntries + kCirculationEntrySize * i;
        p[0] = static_cast<std::uint8_t>(e.mode);
        p[2] = e.hour;
        p[3] = e.minute;
    }
    return payload;
}

CirculationAnswer DecodeCirculationSchedule(std::span<const std::uint8_t> payload) {
    CirculationAnswer out;
    out.status = StatusWordOf(payload);
    // The count byte is at offset 4. An answer too short to hold it gives count 0 and an empty
    // schedule, and three entries need 8 + 12 = 20 bytes.
    const std::size_t count = payload.size() > kCirculationAnswerCount ? payload[kCirculationAnswerCount] : 0;
    if (count > kMaxEntries) throw Error::InvalidResponse();
    if (payload.size() < kCirculationAnswerEntries + kCirculationEntrySize * count) throw Error::InvalidResponse();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = payload.data() + kCirculationAnswerEntries + kCirculationEntrySize * i;
        const std::uint8_t mode = p[0], hour = p[2], minute = p[3];
        // A 0xFF pair ends decoding and clears the count, even after valid entries.
        if (hour == 0xFF && minute == 0xFF) {
            out.schedule.count = 0;  // the printer's "no schedule", whatever came before
            return out;
        }
        // A bad mode throws InvalidParameter, while a bad time throws InvalidResponse.
        if (!IsMode(mode)) throw Error::InvalidParameter();
        if (hour > 23 || minute > 59) throw Error::InvalidResponse();
        out.schedule.entries[i] = {hour, minute, mode};
        out.schedule.count = static_cast<std::uint8_t>(i + 1);
    }
    return out;
}

std::string CirculationScheduleToJson(const qzbidi_circulation_schedule_tag& schedule) {
    nlohmann::json doc = nlohmann::json::object();
    // Bounded by 8 as well, so a record claiming more never reads past its eight entries. Entries
    // with the same time share one key and the last one wins.
    for (std::size_t i = 0; i < schedule.count && i < kMaxEntries; ++i) {
        const qzbidi_circulation_entry_tag& e = schedule.entries[i];
        doc[TimeText(e.hour, e.minute)] = e.mode == 2 ? "long" : "normal";
    }
    return doc.dump();
}

Bytes EncodeHumidificationSchedule(const qzbidi_humidification_schedule_tag& schedule) {
    detail::Require(schedule.count <= kMaxEntries);
    if (schedule.count == 0) return kHumidificationCancel;
    // The payload takes 8 + 8n bytes; bytes 6 and 7 of each entry stay zero.
    Bytes payload(kHumidificationEntries + kHumidificationEntrySize * schedule.count, 0);
    payload[0] = schedule.count;
    for (std::size_t i = 0; i < schedule.count; ++i) {
        const qzbidi_humidification_entry_tag& e = schedule.entries[i];
        // A bad day throws InvalidParameter, and a bad time throws InvalidResponse from
        // CheckTimes.
        detail::Require(IsDay(e.day));
        CheckTimes(e.start_hour, e.start_minute, e.end_hour, e.end_minute);
        std::uint8_t* p = payload.data() + kHumidificationEntries + kHumidificationEntrySize * i;
        p[0] = 1;
        p[1] = static_cast<std::uint8_t>(e.day);
        p[2] = e.start_hour;
        p[3] = e.start_minute;
        p[4] = e.end_hour;
        p[5] = e.end_minute;
    }
    return payload;
}

HumidificationAnswer DecodeHumidificationSchedule(std::span<const std::uint8_t> payload) {
    HumidificationAnswer out;
    out.status = StatusWordOf(payload);
    // The status is read first, but a short answer throws whatever the status is.
    if (payload.size() < kHumidificationAnswer) throw Error::InvalidResponse();
    // The answer's count byte is never read: the seven slots are walked in turn, and the first
    // slot whose day is kDayCancel ends the list.
    for (std::size_t i = 0; i < kHumidificationSlots; ++i) {
        const std::uint8_t* p = payload.data() + kHumidificationEntries + kHumidificationEntrySize * i;
        const std::uint8_t day = p[1];
        if (day == kDayCancel) {
            out.schedule.count = 0;  // cancelled: no schedule, whatever came before
            return out;
        }
        if (day > 6) throw Error::InvalidParameter();
        CheckTimes(p[2], p[3], p[4], p[5]);
        out.schedule.entries[i] = {day, p[2], p[3], p[4], p[5]};
        out.schedule.count = static_cast<std::uint8_t>(i + 1);
    }
    return out;
}

std::string HumidificationScheduleToJson(const qzbidi_humidification_schedule_tag& schedule) {
    nlohmann::json doc = nlohmann::json::object();
    for (std::size_t i = 0; i < schedule.count && i < kMaxEntries; ++i) {
        const qzbidi_humidification_entry_tag& e = schedule.entries[i];
        // Each key is the day number, so a repeated day keeps only its last entry; each value is
        // "start,end".
        doc[std::to_string(e.day)] = HumidificationTimeText(e.start_hour, e.start_minute) + "," +
                                     HumidificationTimeText(e.end_hour, e.end_minute);
    }
    return doc.dump();
}

std::uint32_t SetCirculationSchedule(const Printer& printer, const qzbidi_circulation_schedule_tag& schedule) {
    const Bytes reply = detail::Run(printer, ResponseCode::SetCirculationSchedule,
                                    detail::StatusAnd(RequestCode::SetCirculationSchedule,
                                                      [&] { return EncodeCirculationSchedule(schedule); }));
    // The status word is returned, not thrown, unlike in the getters.
    return detail::SettingStatus(reply, detail::kShortSettingAnswer);
}

std::string GetCirculationSchedule(const Printer& printer) {
    const Bytes reply = detail::Run(printer, ResponseCode::GetCirculationSchedule,
                                    detail::StatusAnd(RequestCode::GetCirculationSchedule));
    const CirculationAnswer answer = DecodeCirculationSchedule(reply);
    return ThrowStatusOr(answer.status, CirculationScheduleToJson(answer.schedule));
}

std::uint32_t SetHumidificationSchedule(const Printer& printer,
                                        const qzbidi_humidification_schedule_tag& schedule) {
    const Bytes reply = detail::Run(printer, ResponseCode::SetHumidificationSchedule,
                                    detail::StatusAnd(RequestCode::SetHumidificationSchedule,
                                                      [&] { return EncodeHumidificationSchedule(schedule); }));
    return detail::SettingStatus(reply, detail::kShortSettingAnswer);
}

std::string GetHumidificationSchedule(const Printer& printer) {
    const Bytes reply = detail::Run(printer, ResponseCode::GetHumidificationSchedule,
                                    detail::StatusAnd(RequestCode::GetHumidificationSchedule));
    const HumidificationAnswer answer = DecodeHumidificationSchedule(reply);
    return ThrowStatusOr(answer.status, HumidificationScheduleToJson(answer.schedule));
}

}  // namespace QzBidi
