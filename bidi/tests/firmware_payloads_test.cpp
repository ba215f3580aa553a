// The firmware requests' items byte by byte, the version table decoder and
// the firmware versions document, without a printer.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bidi/error.h"
#include "bidi/firmware_requests.h"
#include "bidi/printer_info.h"

namespace QzBidi::firmware_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Entry(std::uint16_t id, std::uint32_t version) {
    Bytes e(16, 0);
    e[0] = static_cast<std::uint8_t>(id >> 8);
    e[1] = static_cast<std::uint8_t>(id);
    for (int i = 0; i < 4; ++i) e[4 + i] = static_cast<std::uint8_t>(version >> (24 - 8 * i));
    return e;
}

int FailureOf(const std::function<void()>& action) {
    try {
        action();
        return 0;
    } catch (const Error& e) {
        return e.Code();
    }
}

const Bytes kFive = {1, 2, 3, 4, 5};

qzbidi_firmware_part_tag Part(std::int32_t id, const Bytes& data, std::uint32_t version = 0x01000000) {
    return {id, 0, static_cast<std::int32_t>(version), static_cast<std::uint32_t>(data.size()), data.data()};
}

TEST(FirmwareRequestBytes, OnePartRequestExactly) {
    const qzbidi_firmware_part_tag part = Part(1, kFive);
    const Bytes bytes = MakeFirmwarePartCommand(0x01020304, &part, 1).Serialize();
    ASSERT_EQ(bytes.size(), 10240u);
    const Bytes status = {0x23, 0x23, 0x00, 0x16, 0x00, 0x00, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes item = {0x23, 0x23, 0x00, 0x1A, 0x00, 0x00, 0x00, 0x15, 0x01, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                        0x02, 0x03, 0x04};
    const Bytes end = {0x1B, 0x7C, 0x31, 0x30, 0x24, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0};
    const Bytes expected = Cat(Cat(status, item), end);
    EXPECT_EQ(Bytes(bytes.begin() + 2464, bytes.begin() + 2464 + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    EXPECT_TRUE(std::all_of(bytes.begin() + 2525, bytes.end(), [](std::uint8_t b) { return b == 0; }));
    const CommandPacket packet = MakeFirmwarePartCommand(0x01020304, &part, 1);
    ASSERT_EQ(packet.items.size(), 2u);
    EXPECT_TRUE(packet.items[0].replyExpected);
    EXPECT_FALSE(packet.items[1].replyExpected);
}

TEST(FirmwareRequestBytes, TheSumIsTheWordSumOfTheData) {
    const Bytes ff(8, 0xFF), ab = {0xAB};
    const struct {
        Bytes data;
        Bytes sum;
    } cases[] = {{ff, {0xFF, 0xFF, 0xFF, 0xFE}}, {ab, {0xAB, 0, 0, 0}}, {kFive, {0x06, 0x02, 0x03, 0x04}}};
    for (const auto& c : cases) {
        const Bytes packet = EncodeFirmwarePart(Part(2, c.data));
        ASSERT_EQ(packet.size(), c.data.size() + 16);
        EXPECT_EQ(Bytes(packet.end() - 4, packet.end()), c.sum);
        EXPECT_EQ(Bytes(packet.begin() + 12, packet.end() - 4), c.data);
    }
}

TEST(FirmwareRequestBytes, StatusAndVersionsRequests) {
    const CommandPacket status = MakeStatusCommand(7);
    ASSERT_EQ(status.items.size(), 1u);
    EXPECT_EQ(status.items[0].code, 22);
    EXPECT_EQ(status.items[0].data, Bytes(8, 0));
    EXPECT_TRUE(status.items[0].replyExpected);
    const CommandPacket versions = MakeFirmwareVersionsCommand(7);
    ASSERT_EQ(versions.items.size(), 2u);
    EXPECT_EQ(versions.items[0].code, 22);
    EXPECT_EQ(versions.items[1].code, 27);
    EXPECT_EQ(versions.items[1].data, (Bytes{5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(versions.ExpectedReplies(), 2u);
    EXPECT_EQ(versions.transactionId, 7u);
    EXPECT_EQ(versions.endId, 7u);
    // Count 0: the status item alone.
    EXPECT_EQ(MakeFirmwarePartCommand(7, nullptr, 0).items.size(), 1u);
}

TEST(FirmwareRequestBytes, BadRecordsAreRefusedBeforeTheirDataIsRead) {
    const Bytes sixteen(16, 0x11);
    const qzbidi_firmware_part_tag good = Part(1, kFive);
    qzbidi_firmware_part_tag flag1 = good, size0 = good, noData = good, huge = Part(3, sixteen);
    flag1.flag = 1;
    size0.size = 0;
    noData.data = nullptr;
    huge.size = 0xFFFFFFF0;  // over a 16-byte buffer: reading it would be caught
    qzbidi_firmware_part_tag tooLong = huge;
    tooLong.size = 0xFFFFFFEF;  // the item fits, the request does not
    const struct {
        const char* what;
        std::vector<qzbidi_firmware_part_tag> parts;
    } cases[] = {
        {"id 0", {Part(0, kFive)}},         {"id 9", {Part(9, kFive)}},  {"id -1", {Part(-1, kFive)}},
        {"flag 1", {flag1}},                {"size 0", {size0}},         {"null data", {noData}},
        {"size 0xFFFFFFF0", {huge}},        {"request too long", {tooLong}}, {"good then bad", {good, flag1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureOf([&] { MakeFirmwarePartCommand(1, c.parts.data(), c.parts.size()); }), 1000) << c.what;
    }
    EXPECT_EQ(FailureOf([] { MakeFirmwarePartCommand(1, nullptr, 2); }), 1000);
    for (std::int32_t id = 1; id <= 8; ++id) EXPECT_EQ(FailureOf([&] { EncodeFirmwarePart(Part(id, kFive)); }), 0);
}

// ---- Version answers ----------------------------------------------------------------

TEST(FirmwareVersions, AStatusOnlyAnswerGivesTheTwelveMembers) {
    const FirmwareVersionRecord record = DecodeFirmwareVersions(Bytes(4, 0));
    EXPECT_EQ(FirmwareVersionsToJson(record),
              R"({"actuator_pcb_firmware_1":"00.00.0000","actuator_pcb_firmware_2":"00.00.0000",)"
              R"("actuator_pcb_firmware_3":"00.00.0000","font_data":"00.00.0000","head_firmware_color_a":"00.00.0000",)"
              R"("head_firmware_color_b":"00.00.0000","head_firmware_white_a":"00.00.0000",)"
              R"("head_firmware_white_b":"00.00.0000","lcd_firmware":"00.00.0000","main_pcb_firmware":"00.00.0000",)"
              R"("message_data":"00.00.0000","test_print_data":"00.00.0000"})");
}

TEST(FirmwareVersions, LengthsOtherThanFourPlusSixteenKAreInvalid) {
    for (const std::size_t n : {0u, 3u, 5u, 8u, 19u, 21u, 37u}) {
        EXPECT_EQ(FailureOf([&] { DecodeFirmwareVersions(Bytes(n, 0)); }), 1006) << n;
    }
    // The length is checked before the status word.
    EXPECT_EQ(FailureOf([] { DecodeFirmwareVersions(Bytes{0, 0, 0, 14, 0}); }), 1006);
    EXPECT_EQ(DecodeFirmwareVersions(Bytes{0, 0, 0, 14}).status, 14u);
    EXPECT_EQ(FailureOf([] { DecodeFirmwareVersions(Bytes(20, 0)); }), 0);
}

TEST(FirmwareVersions, EntriesAndTheMembersTheyBring) {
    const Bytes status(4, 0);
    const Bytes special = {0x06, 0x04, 0x00, 0x00, 0x01, 0x02, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0};
    const struct {
        const char* what;
        Bytes data;
        std::size_t members;
        std::map<std::string, std::string> values;  // some members' values; "" = absent
    } cases[] = {
        {"special head A", Cat(status, special), 14,
         {{"head_firmware_special_a", "01.02.0003"}, {"head_firmware_special_b", "00.00.0000"},
          {"actuator_pcb_firmware_4", ""}}},
        {"actuator 4 alone", Cat(status, Entry(0x0203, 1)), 12, {{"actuator_pcb_firmware_4", ""}}},
        {"actuator 4 with special B", Cat(Cat(status, Entry(0x0203, 0x01000001)), Entry(0x0605, 2)), 15,
         {{"actuator_pcb_firmware_4", "01.00.0001"}, {"head_firmware_special_b", "00.00.0002"}}},
        {"unknown 0x0800 skipped", Cat(status, Entry(0x0800, 0x05000000)), 12, {{"main_pcb_firmware", "00.00.0000"}}},
        {"a later entry wins", Cat(Cat(status, Entry(0x0100, 0x01000000)), Entry(0x0100, 0x02000000)), 12,
         {{"main_pcb_firmware", "02.00.0000"}}},
        {"lower-case hexadecimal", Cat(status, Entry(0x0700, 0xABCDEF12)), 12, {{"lcd_firmware", "ab.cd.ef12"}}},
    };
    for (const auto& c : cases) {
        const nlohmann::json doc = nlohmann::json::parse(FirmwareVersionsToJson(DecodeFirmwareVersions(c.data)));
        EXPECT_EQ(doc.size(), c.members) << c.what;
        for (const auto& [key, value] : c.values) {
            if (value.empty()) {
                EXPECT_FALSE(doc.contains(key)) << c.what << ": " << key;
            } else {
                EXPECT_EQ(doc.value(key, std::string("absent")), value) << c.what << ": " << key;
            }
        }
    }
    // Entry bytes 2, 3 and 8-15 are not read.
    Bytes noisy = Entry(0x0300, 0x01020003);
    noisy[2] = noisy[3] = 0xEE;
    std::fill(noisy.begin() + 8, noisy.end(), 0xEE);
    EXPECT_EQ(DecodeFirmwareVersions(Cat(status, noisy))[FirmwareComponentId::MessageData], 0x01020003u);
    EXPECT_EQ(FormatFirmwareVersion(0x01020003), "01.02.0003");
}

}  // namespace
}  // namespace QzBidi::firmware_test
