// What the maintenance program makes of the printer's answers: the head
// numbering of the procedures, the schedule documents, the fields of the
// stored parameter blocks, and the message chosen for a request's result
// code. Pure functions: no printer, no window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "maintenance/strings.h"

namespace maintenance {

// ---- Heads ---------------------------------------------------------------------
// One print head: 0 colour A, 1 colour B, 2 white A, 3 white B, 4 FF A, 5 FF B.
using HeadChoice = int;
inline constexpr int kHeadChoiceCount = 6;

// The head group of the requests (0 colour, 1 white, 2 FF) and the head-B flag.
constexpr int HeadGroupOf(HeadChoice head) { return head / 2; }
constexpr int HeadFlagOf(HeadChoice head) { return head % 2 != 0 ? 1 : 0; }
// The strings naming a head ("Color Head A" ...) and a head group ("Color Head" ...).
constexpr int HeadNameString(HeadChoice head) { return static_cast<int>(servicetool::IDS_HEAD_COLOR_A) + head; }
constexpr int HeadGroupString(int group) { return static_cast<int>(servicetool::IDS_GROUP_COLOR) + group; }

// ---- Result codes -----------------------------------------------------------------
// The library's code for an answer it cannot use; the readers below give it too.
inline constexpr int kInvalidResponse = 1006;

// The string shown for a request's result code; 0 for code 0 (nothing shown).
int RequestErrorString(int code);

// What a write changes on the printer.
enum class Setting : std::uint8_t {
    IpMethod,
    IpAddress,
    HostName,
    Clock,
    HeadSerial,
    HeadVRating,
    ColorAdjust,
    Firing,
    Alignment,
    SamePosition,
    PlatenRolling,
    Circulation,
    HumidSchedule,
    HumidStop,
};
inline constexpr std::size_t kSettingCount = 14;

// Whether the program can read the setting back from the printer.
bool CanReadBack(Setting setting);

// The string shown when a write of `setting` reached the printer and its
// answer did not come (QZBIDI_KIND_UNANSWERED): the printer may have taken
// it, in the words that fit what the program does about it next.
int UnansweredWriteString(Setting setting);

// ---- Schedules ------------------------------------------------------------------
// A time of day is hour * 256 + minute; -1 is "not set".
inline constexpr int kTimeNotSet = -1;
inline constexpr int kMaxCirculationEntries = 8;
inline constexpr int kWeekDays = 7;

struct CirculationSchedule {
    int count = 0;
    std::array<int, kMaxCirculationEntries> times{};
    std::array<int, kMaxCirculationEntries> longFlags{};  // 1: the long circulation
};

struct HumidSchedule {
    int count = 0;
    std::array<int, kWeekDays> starts{};  // by day 0 to 6
    std::array<int, kWeekDays> ends{};
};

// The circulation schedule document ({"HH:MM": "normal" | "long", ...}, keys
// in ascending order): 0 with `schedule` replaced, or kInvalidResponse with
// it unchanged (not a JSON object, a key without a leading number of hours or
// minutes, more than eight members).
int ParseCirculationDocument(std::string_view text, CirculationSchedule& schedule);

// The humidification schedule document ({"d": "HH:MM,HH:MM", ...}) applied to
// `schedule`: a value that is a string with a comma sets that day's start
// (before the first comma) and end (after it), an empty side -1; any other
// value changes nothing. 0, or kInvalidResponse with `schedule` unchanged (not
// a JSON object, a day outside 0 to 6 or without a leading number, a time
// without one).
int ParseHumidDocument(std::string_view text, HumidSchedule& schedule);

// ---- Parameter blocks ---------------------------------------------------------------
// Each reader gives 0 with its outs set, or kInvalidResponse with them
// untouched when the block holds fewer bytes than it reads.

inline constexpr int kNetworkBlock = 0x8011;
inline constexpr int kAlignmentBlock = 0x8013;
inline constexpr int kHeadsBlock = 0x8016;

struct NetworkAddresses {
    std::uint32_t ipAddress = 0;  // the first octet in the most significant byte
    std::uint32_t subnetMask = 0;
    std::uint32_t defaultGateway = 0;
};

// Block 0x8011: the three addresses at bytes 60-71, each most significant byte first.
int ReadNetworkBlock(std::span<const std::uint8_t> data, NetworkAddresses& out);

// Block 0x8016: the V-ratings of the six heads, bytes 432-437, unsigned.
int ReadHeadVRatingBlock(std::span<const std::uint8_t> data, std::array<int, kHeadChoiceCount>& out);

// Block 0x8013: the alignment of the colour heads (head 0 or 1) at offset 6,
// of the FF heads at 10: first := signed 16-bit big-endian at the offset,
// second := the same 48 bytes further.
int ReadAlignmentBlock(std::span<const std::uint8_t> data, HeadChoice head, int& first, int& second);

}  // namespace maintenance
