// Times of day as the schedule pages type and show them.
//
// A time value is hour x 256 + minute (hour 0-23, minute 0-59); -1 stands
// for "not set" in the schedules. Texts are what an edit holds: "800",
// "0800", "8:00" and "08:00" all mean eight o'clock.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace maintenance {

// ParseTimeText's codes for a text that is no time.
inline constexpr int kTimeOutOfRange = -1;  // hour above 23 or minute above 59
inline constexpr int kTimeBadCharacter = -2;  // anything but ASCII digits and ':'
inline constexpr int kTimeBadFields = -3;  // not exactly one ':'
inline constexpr int kTimeEmpty = -4;

// The time value of `text`, or one of the negative codes above:
// - digits only: the last two are the minute, the two before them the hour,
//   any further digits to the left are dropped ("12345" is 23:45);
// - digits with one ':': hour before it, minute after it, an empty side 0
//   (":30" is 00:30, "8:" 08:00, ":" 00:00); a side above 99 counts as 100.
// Only ASCII digits count as digits.
int ParseTimeText(std::u16string_view text);

// "%02d:%02d" of a time value.
std::u16string FormatTimeText(int value);

// Whether a circulation may start at `b` after one at `a` (time values): the
// gap, a day added when `b` is earlier than `a`, is 1 to 6 hours inclusive.
bool IsCirculationGapValid(int a, int b);

inline constexpr int kCirculationFields = 8;

struct CirculationTimes {
    // The fields' distinct non-empty texts, sorted.
    std::vector<std::u16string> times;
    // The text of the field whose long option is checked (possibly empty),
    // "*" when none is.
    std::u16string longTime;
};

// The times of the eight fields, with `checkedOption` the field (0-7) whose
// long option is checked, or -1. For texts of the form "%02d:%02d" the
// sorting is time order.
CirculationTimes CollectCirculationTimes(const std::array<std::u16string, kCirculationFields>& fields,
                                         int checkedOption);

}  // namespace maintenance
