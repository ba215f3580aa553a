// The readers of the printer's answers: schedule documents, parameter block
// fields, and the message for each result code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maintenance/readers.h"

namespace maintenance {
namespace {

// Codes not listed, including 0-less negatives other than −223 and −210 and the gaps between
// listed codes, fall to string 218. Only 0 gives no message.
TEST(RequestErrorString, EveryCodeHasItsMessage) {
    const struct {
        std::vector<int> codes;
        int string;
    } table[] = {
        {{0}, 0},
        {{1, 14, 15, 16, 17, 18}, 223},
        {{6}, 220},
        {{7}, 221},
        {{12}, 378},
        {{13}, 379},
        {{19}, 224},
        {{1001, 1003, 1005, 1006, 1011, 1012}, 217},
        {{1002, 1004, 1007, 1010}, 222},
        {{1009}, 219},
        {{-223}, 225},
        {{-210}, 389},
        {{5, 1000, 1008, -1, -7, 2, 999, 1013}, 218},
    };
    for (const auto& row : table) {
        for (const int code : row.codes) EXPECT_EQ(RequestErrorString(code), row.string) << code;
    }
}

// A write the printer may have taken: the words follow what the program can
// do about it, read the setting back, send it again, or read before adding.
TEST(UnansweredWriteString, TheWordsFollowWhatCanBeReadBack) {
    using enum Setting;
    const struct {
        std::vector<Setting> settings;
        int string;
    } table[] = {
        {{IpMethod, IpAddress, HostName, HeadVRating, Circulation, HumidSchedule, HumidStop}, 531},
        {{HeadSerial, ColorAdjust, Firing, SamePosition, PlatenRolling}, 532},
        {{Clock}, 533},
        {{Alignment}, 534},
    };
    // Each setting listed adds one to the count, so a new Setting left out of the table makes the
    // final check fail, as long as no setting is listed twice.
    std::size_t covered = 0;
    for (const auto& row : table) {
        for (const Setting s : row.settings) {
            EXPECT_EQ(UnansweredWriteString(s), row.string) << static_cast<int>(s);
            ++covered;
        }
    }
    EXPECT_EQ(covered, kSettingCount);
}

// Times are packed as hour × 256 + minute; for example, "12:30" gives 3102. Entries come back
// sorted by time rather than in document order.
TEST(ParseCirculationDocument, ReadsTimesInKeyOrder) {
    CirculationSchedule s;
    ASSERT_EQ(ParseCirculationDocument(R"({"12:30":"long","06:00":"normal"})", s), 0);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.times[0], 6 * 256);
    EXPECT_EQ(s.times[1], 12 * 256 + 30);
    EXPECT_EQ(s.longFlags[0], 0);
    EXPECT_EQ(s.longFlags[1], 1);

    // Anything but the string "long" is the normal circulation.
    ASSERT_EQ(ParseCirculationDocument(R"({"23:59":"LONG","00:00":2,"01:05":null})", s), 0);
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.times[0], 0);
    EXPECT_EQ(s.times[1], 1 * 256 + 5);
    EXPECT_EQ(s.times[2], 23 * 256 + 59);
    EXPECT_EQ(s.longFlags[0] + s.longFlags[1] + s.longFlags[2], 0);

    ASSERT_EQ(ParseCirculationDocument("{}", s), 0);
    EXPECT_EQ(s.count, 0);

    // Eight members fill the table exactly.
    std::string eight = "{";
    // Builds keys "00:15" through "07:15", each marked "long", which fills all eight slots.
    for (int h = 0; h < 8; ++h) eight += (h ? ",\"0" : "\"0") + std::to_string(h) + ":15\":\"long\"";
    eight += "}";
    ASSERT_EQ(ParseCirculationDocument(eight, s), 0);
    EXPECT_EQ(s.count, 8);
    EXPECT_EQ(s.times[7], 7 * 256 + 15);
    EXPECT_EQ(s.longFlags[7], 1);
}

TEST(ParseCirculationDocument, RefusesWhatItCannotHoldAndKeepsTheSchedule) {
    std::string nine = "{";
    for (int h = 0; h < 9; ++h) nine += (h ? ",\"0" : "\"0") + std::to_string(h) + ":00\":\"normal\"";
    nine += "}";
    // Each text, whether too many entries, a bad key, a bad time, not an object, unterminated or
    // empty, must return kInvalidResponse.
    for (const std::string& text : {std::string("x"), std::string("[1]"), std::string(R"({"ab:cd":"long"})"),
                                    std::string(R"({"06":"long"})"), std::string(R"({"06:xx":"long"})"),
                                    std::string(R"("06:00")"), std::string(R"({"06:00":"long")"), nine,
                                    std::string("")}) {
        // The schedule is prefilled with values that any accepted parse would replace. Finding
        // them unchanged proves a refused document writes nothing.
        CirculationSchedule s;
        s.count = 1;
        s.times[0] = 0x0102;
        s.longFlags[0] = 1;
        EXPECT_EQ(ParseCirculationDocument(text, s), kInvalidResponse) << text;
        EXPECT_EQ(s.count, 1) << text;
        EXPECT_EQ(s.times[0], 0x0102) << text;
        EXPECT_EQ(s.longFlags[0], 1) << text;
    }
}

// Every day unset, as the reader's reset leaves the schedule.
HumidSchedule Unset() {
    // Every day starts as kTimeNotSet, with count set to kWeekDays.
    HumidSchedule s;
    s.count = kWeekDays;
    s.starts.fill(kTimeNotSet);
    s.ends.fill(kTimeNotSet);
    return s;
}

// A day's value is "start,end", and each time is packed as hour × 256 + minute; for example, 17:30
// gives 0x111E (0x11 = 17, 0x1E = 30). An empty side gives kTimeNotSet. Days not named keep their
// unset values.
TEST(ParseHumidDocument, SetsTheDaysItNames) {
    const struct {
        const char* text;
        int day;
        int start;
        int end;
    } table[] = {
        {R"({"2":"08:00,"})", 2, 0x0800, kTimeNotSet},
        {R"({"0":",17:30"})", 0, kTimeNotSet, 0x111E},
        {R"({"6":"09:00,17:59"})", 6, 0x0900, 0x113B},
        {R"({"3":"9:05,07:3"})", 3, 0x0905, 0x0703},  // short fields: their leading digits
        {R"({"4":"08:00,09:00,10:00"})", 4, 0x0800, 0x0900},  // the end stops at its own field
    };
    for (const auto& row : table) {
        HumidSchedule s = Unset();
        ASSERT_EQ(ParseHumidDocument(row.text, s), 0) << row.text;
        for (int d = 0; d < kWeekDays; ++d) {
            EXPECT_EQ(s.starts[d], d == row.day ? row.start : kTimeNotSet) << row.text << " day " << d;
            EXPECT_EQ(s.ends[d], d == row.day ? row.end : kTimeNotSet) << row.text << " day " << d;
        }
        EXPECT_EQ(s.count, kWeekDays);
    }
}

// A value with no comma leaves the day as it was: starts[2] keeps 0x0100.
TEST(ParseHumidDocument, AValueWithoutACommaChangesNothing) {
    for (const char* text : {R"({"2":"08:00"})", R"({"2":5})", R"({"2":""})", R"({"2":null})", "{}"}) {
        HumidSchedule s = Unset();
        s.starts[2] = 0x0100;
        ASSERT_EQ(ParseHumidDocument(text, s), 0) << text;
        EXPECT_EQ(s.starts[2], 0x0100) << text;
        EXPECT_EQ(s.ends[2], kTimeNotSet) << text;
    }
}

// A day key outside 0–6 or not a number, a bad time, or a bad later member refuses the whole
// document. Day 1 from a valid first member is not kept, while the prefilled day 5 survives.
TEST(ParseHumidDocument, RefusesWhatItCannotReadAndKeepsTheSchedule) {
    for (const char* text : {"x", "[1]", R"({"7":"08:00,09:00"})", R"({"-1":"08:00,09:00"})",
                             R"({"d":"08:00,09:00"})", R"({"1":"ab:00,09:00"})", R"({"1":"08:00,09"})",
                             R"({"1":"08:00,09:00","2":"x,"})"}) {
        HumidSchedule s = Unset();
        s.starts[5] = 0x0A00;
        EXPECT_EQ(ParseHumidDocument(text, s), kInvalidResponse) << text;
        EXPECT_EQ(s.starts[1], kTimeNotSet) << text << ": nothing of a refused document is kept";
        EXPECT_EQ(s.starts[5], 0x0A00) << text;
    }
}

// Byte i holds i × 7 + 1 cut to 8 bits (byte 60 holds 421 − 256 = 165). A read from the wrong
// offset therefore gives a value that differs from the one the test plants.
std::vector<std::uint8_t> Block(std::size_t size) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return data;
}

TEST(ParameterBlocks, ReadTheirFieldsMostSignificantByteFirst) {
    std::vector<std::uint8_t> network = Block(72);
    const std::uint8_t addresses[12] = {192, 168, 0, 10, 255, 255, 255, 0, 192, 168, 0, 254};
    std::copy(std::begin(addresses), std::end(addresses), network.begin() + 60);
    NetworkAddresses a;
    ASSERT_EQ(ReadNetworkBlock(network, a), 0);
    EXPECT_EQ(a.ipAddress, 0xC0A8000Au);
    EXPECT_EQ(a.subnetMask, 0xFFFFFF00u);
    EXPECT_EQ(a.defaultGateway, 0xC0A800FEu);

    // The six ratings are single bytes at 432 to 437, which is why the block must be 438 bytes
    // long.
    std::vector<std::uint8_t> heads = Block(438);
    const std::uint8_t ratings[6] = {1, 17, 9, 0, 200, 12};
    std::copy(std::begin(ratings), std::end(ratings), heads.begin() + 432);
    std::array<int, kHeadChoiceCount> r{};
    ASSERT_EQ(ReadHeadVRatingBlock(heads, r), 0);
    EXPECT_EQ(r, (std::array<int, 6>{1, 17, 9, 0, 200, 12}));

    std::vector<std::uint8_t> alignment = Block(60);
    // Writes a 16-bit value with the high byte first. For example, −4 becomes 0xFF, 0xFC, and the
    // reader must sign-extend it back to −4.
    const auto put16 = [&](std::size_t at, int v) {
        alignment[at] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        alignment[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
    };
    put16(6, -4);
    put16(54, 6);
    put16(10, 300);
    put16(58, -300);
    // Heads 0 and 1 read offsets 6 and 54, while heads 2, 4 and 5 read offsets 10 and 58.
    const struct {
        HeadChoice head;
        int first, second;
    } table[] = {{0, -4, 6}, {1, -4, 6}, {2, 300, -300}, {4, 300, -300}, {5, 300, -300}};
    for (const auto& row : table) {
        int first = 0, second = 0;
        ASSERT_EQ(ReadAlignmentBlock(alignment, row.head, first, second), 0);
        EXPECT_EQ(first, row.first) << row.head;
        EXPECT_EQ(second, row.second) << row.head;
    }
}

TEST(ParameterBlocks, AShortBlockLeavesTheOutsUntouched) {
    NetworkAddresses a{1, 2, 3};
    // 71 bytes is one short of the 72 the network block needs. The planted 1 + 2 + 3 = 6 shows
    // that no field was written.
    EXPECT_EQ(ReadNetworkBlock(Block(71), a), kInvalidResponse);
    EXPECT_EQ(ReadNetworkBlock({}, a), kInvalidResponse);
    EXPECT_EQ(a.ipAddress + a.subnetMask + a.defaultGateway, 6u);

    std::array<int, kHeadChoiceCount> r{5, 5, 5, 5, 5, 5};
    EXPECT_EQ(ReadHeadVRatingBlock(Block(437), r), kInvalidResponse);
    EXPECT_EQ(ReadHeadVRatingBlock(Block(100), r), kInvalidResponse);
    EXPECT_EQ(r, (std::array<int, 6>{5, 5, 5, 5, 5, 5}));

    // The colour heads read up to byte 55, the FF heads up to byte 59.
    int first = 11, second = 12;
    EXPECT_EQ(ReadAlignmentBlock(Block(55), 0, first, second), kInvalidResponse);
    EXPECT_EQ(ReadAlignmentBlock(Block(56), 0, first, second), 0);
    // The successful read just before overwrote both outs, so they are planted again before the
    // next refused read.
    first = 11;
    second = 12;
    EXPECT_EQ(ReadAlignmentBlock(Block(59), 4, first, second), kInvalidResponse);
    EXPECT_EQ(first, 11);
    EXPECT_EQ(second, 12);
    EXPECT_EQ(ReadAlignmentBlock(Block(60), 4, first, second), 0);
}

}  // namespace
}  // namespace maintenance
