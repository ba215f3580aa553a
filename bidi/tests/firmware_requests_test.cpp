// The three firmware functions of the C interface against the simulator over
// TCP: what they send, how they read scripted answers, and records refused
// before anything reaches the printer. The update's bytes on both transports
// against the item encoder's, through a scripted connector.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bidi/firmware_requests.h"
#include "bidi/qzbidi.h"
#include "bidi_testing/scripted_connector.h"
#include "platform_testing/test_clock.h"
#include "sim_queue_fixture.h"

namespace QzBidi::firmware_c_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills the first four bytes of a zeroed buffer with status, most significant byte first, so
// WithStatus(17, 16) gives 0, 0, 0, 17 and twelve zeros; a size under 4 keeps only the leading
// bytes.
Bytes WithStatus(std::uint32_t status, std::size_t size) {
    Bytes b(size, 0);
    for (std::size_t i = 0; i < 4 && i < size; ++i) b[i] = static_cast<std::uint8_t>(status >> (24 - 8 * i));
    return b;
}

// Tests run against the simulator queue that SimQueueFixture provides through handle() and sim();
// Versions copies the C string so each check compares text after it has been freed.
class FirmwareFunctionsTest : public testing::SimQueueFixture {
protected:
    // The document, or "" with the record's code.
    std::string Versions(qzbidi_error_tag& error) {
        char* text = qzbidi_get_firmware_versions(handle(), &error);
        // The copy is taken before qzbidi_free_string so nothing reads the text after it is freed,
        // and a null result becomes the empty string the failure checks expect.
        const std::string out = text == nullptr ? std::string() : std::string(text);
        qzbidi_free_string(text);
        return out;
    }
};

// Every malformed record set must end with code 1000, a null message and no job on the simulator.
// The last set puts a good record before a bad one, so the whole call is refused rather than
// sending the part that passed.
TEST_F(FirmwareFunctionsTest, BadRecordsReachNoPrinter) {
    const Bytes five = {1, 2, 3, 4, 5}, sixteen(16, 0x11);
    const qzbidi_firmware_part_tag good = {1, 0, 0x01000000, 5, five.data()};
    // Copies the accepted record and applies one change, so each case differs from good in exactly
    // one field.
    auto with = [&](auto change) {
        qzbidi_firmware_part_tag p = good;
        change(p);
        return p;
    };
    const std::vector<std::vector<qzbidi_firmware_part_tag>> cases = {
        {with([](auto& p) { p.part_id = 0; })},
        {with([](auto& p) { p.part_id = 9; })},
        {with([](auto& p) { p.part_id = -1; })},
        {with([](auto& p) { p.flag = 1; })},
        {with([](auto& p) { p.size = 0; })},
        {with([](auto& p) { p.data = nullptr; })},
        {with([&](auto& p) {
            // A size of 0xFFFFFFF0, 16 short of the 32-bit limit, over a 16-byte buffer must be
            // refused with the same code as the rest.
            p.size = 0xFFFFFFF0;
            p.data = sixteen.data();
        })},
        {good, with([](auto& p) { p.part_id = 9; })},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        qzbidi_error_tag error{};
        // cases[i].size() is the record count: 1 for all but the last case, which has 2.
        qzbidi_update_firmware(handle(), cases[i].data(), cases[i].size(), &error);
        EXPECT_EQ(error.code, 1000) << i;
        EXPECT_EQ(error.message, nullptr) << i;
    }
    qzbidi_error_tag error{};
    // A null record pointer with a nonzero count is refused, while a count of 0 with a null
    // pointer is accepted, as the next test shows.
    qzbidi_update_firmware(handle(), nullptr, 2, &error);
    EXPECT_EQ(error.code, 1000);
    // This is checked once after all nine refusals, so a record that got through in any of them
    // would have left a job.
    EXPECT_TRUE(sim().Jobs().empty());

    // The printer is looked up before the records are read: an unknown queue wins.
    qzbidi_printer_tag* unknown = qzbidi_open_printer("No such queue", nullptr);
    ASSERT_NE(unknown, nullptr);
    // cases[0] holds part_id 0, which a known printer refuses with 1000, yet the unknown queue's
    // 1001 is what comes back.
    qzbidi_update_firmware(unknown, cases[0].data(), 1, &error);
    EXPECT_EQ(error.code, 1001);
    qzbidi_close_printer(unknown);
}

TEST_F(FirmwareFunctionsTest, CountZeroSendsTheStatusItemAlone) {
    // The simulator's status word comes back as the call's code, 0 or 14, so an update with no
    // parts still reports the printer's status.
    for (const std::uint32_t status : {0u, 14u}) {
        sim().SetStatusWord(status);
        qzbidi_error_tag error{};
        qzbidi_update_firmware(handle(), nullptr, 0, &error);
        EXPECT_EQ(error.code, static_cast<std::int32_t>(status));
        // Only the code-22 status item is sent, because an empty list adds no part item.
        const auto items = LastItems();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].code, 22);
    }
}

// The simulator answers item 22 with item 48 holding each answer. A 15-byte answer is too short
// and gives 1006. Sixteen bytes with status 0 give true, and status 17 gives false with 17 as the
// code.
TEST_F(FirmwareFunctionsTest, StatusAnswers) {
    const struct {
        Bytes answer;
        bool result;
        int code;
    } cases[] = {{WithStatus(0, 15), false, 1006}, {WithStatus(0, 16), true, 0}, {WithStatus(17, 16), false, 17}};
    for (const auto& c : cases) {
        sim().SetAnswer(22, 48, c.answer);
        qzbidi_error_tag error{};
        EXPECT_EQ(qzbidi_get_printer_status(handle(), &error), c.result) << c.answer.size();
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, nullptr);
        // Each call sends exactly one item, whatever its answer.
        ASSERT_EQ(LastItems().size(), 1u);
    }
}

TEST_F(FirmwareFunctionsTest, VersionAnswers) {
    qzbidi_error_tag error{};
    // The simulator's own table, through the request's two items.
    const std::string own = Versions(error);
    EXPECT_EQ(error.code, 0);
    EXPECT_NE(own.find(R"("main_pcb_firmware":)"), std::string::npos) << own;
    const auto items = LastItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].code, 27);
    EXPECT_EQ(items[1].data, (Bytes{5, 0, 0, 0, 0, 0, 0, 0}));

    // The status item of the answer is not examined.
    sim().SetStatusWord(14);
    sim().SetAnswer(27, 4, WithStatus(0, 4));
    const std::string zeros = Versions(error);
    EXPECT_EQ(error.code, 0);
    // Keys and values such as 00.00.0000 hold no colon, so 12 colons mean 12 members, built from a
    // 4-byte answer of zeros.
    EXPECT_EQ(std::count(zeros.begin(), zeros.end(), ':'), 12) << zeros;
    EXPECT_NE(zeros.find(R"("lcd_firmware":"00.00.0000")"), std::string::npos) << zeros;
    const struct {
        Bytes answer;
        int code;
    } failures[] = {{WithStatus(14, 4), 14}, {WithStatus(14, 5), 1006}, {WithStatus(0, 8), 1006}};
    for (const auto& c : failures) {
        sim().SetAnswer(27, 4, c.answer);
        EXPECT_EQ(Versions(error), "");
        EXPECT_EQ(error.code, c.code) << c.answer.size();
        EXPECT_EQ(error.message, nullptr);
    }
    // Status items only in the answer.
    sim().SetAnswer(27, 48, WithStatus(0, 16));
    // With item 48 alone and no item 4, the request fails with 1006 and an empty string.
    EXPECT_EQ(Versions(error), "");
    EXPECT_EQ(error.code, 1006);
}

// A printer whose one request goes to a scripted connector.
class ScriptedPrinter final : public Printer {
public:
    explicit ScriptedPrinter(std::unique_ptr<testing::ScriptedConnector> connector)
        : connector_(std::move(connector)) {}
    const std::string& GetName() const override { return name_; }
    std::unique_ptr<communications::Connector> Connect() const override { return std::move(connector_); }

private:
    std::string name_ = "scripted";
    // It is mutable so the const Connect can move it out: the first call hands over the connector,
    // and any later call gets the empty pointer left behind.
    mutable std::unique_ptr<testing::ScriptedConnector> connector_;
};

// The update writes its request straight from the records; the bytes on the
// wire are those of the item encoder's packet, framed over TCP, bare over USB.
TEST(FirmwareUpdateBytes, AsTheItemEncoderWritesThem) {
    // The fixed clock keeps NewTransactionId steady, so UpdateFirmware draws the same id as this
    // line, and expected, built with that id, can match its bytes exactly.
    qz::testing::TestClock clock;
    clock.advance(std::chrono::milliseconds(0x1020304));
    const qz::ScopedClockOverride useClock(clock);
    const std::uint32_t id = NewTransactionId();

    // Patterned data makes bytes that are dropped, moved or repeated in the request show up as a
    // mismatch.
    Bytes odd(4093), large(std::size_t{1} << 20);
    for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i >> 3);
    const Bytes five = {1, 2, 3, 4, 5};
    const qzbidi_firmware_part_tag partFive = {1, 0, 0x01000000, 5, five.data()};
    // The version 0x80000001 has its top bit set, so it travels through the signed field as a
    // negative int32.
    const qzbidi_firmware_part_tag partOdd = {6, 0, static_cast<std::int32_t>(0x80000001u), 4093, odd.data()};
    const qzbidi_firmware_part_tag partLarge = {7, 0, 0x01020003, static_cast<std::uint32_t>(large.size()),
                                                large.data()};
    // Request sizes are whole 10240-byte units: the three parts push the request past 103 units,
    // so it takes 104, which is 1,064,960 bytes. In the last case, the 16-byte status item and the
    // part's 8-byte header and 5672 data bytes leave 16 more bytes in the part item.
    const struct {
        const char* what;
        std::vector<qzbidi_firmware_part_tag> parts;
        std::size_t requestSize;
    } cases[] = {
        {"no part", {}, 10240},
        {"one 5-byte part", {partFive}, 10240},
        {"three parts, one of 1 MiB", {partFive, partLarge, partOdd}, 1064960},
        // Items of 5712 bytes: the length before the padding is 10240 already.
        {"padding of a whole unit", {{2, 0, 0, 5672, large.data()}}, 20480},
    };
    for (const auto& c : cases) {
        for (const auto type : {communications::ProtocolType::Usb, communications::ProtocolType::Network}) {
            SCOPED_TRACE(std::string(c.what) + (type == communications::ProtocolType::Usb ? " over USB" : " over TCP"));
            auto connector = std::make_unique<testing::ScriptedConnector>();
            const std::shared_ptr<testing::ScriptedConnector::State> state = connector->shared_state();
            state->protocolType = static_cast<int>(type);
            // The scripted reply is an all-zero 16-byte item 48 under the same id, framed for TCP
            // and bare for USB, so the exchange finishes after its one write.
            const CommandPacket answer = CommandPacket::Request(id, {Command{48, Bytes(16, 0), false}});
            const Bytes job = answer.Serialize();
            connector->Reply(type == communications::ProtocolType::Usb ? job : AddNetworkFrameHeader(job));
            const ScriptedPrinter printer(std::move(connector));
            // The result is not checked, because this test is only about the bytes written.
            UpdateFirmware(printer, c.parts.data(), c.parts.size());

            const Bytes expected = MakeFirmwarePartCommand(id, c.parts.data(), c.parts.size()).Serialize();
            ASSERT_EQ(state->written.size(), 1u);
            // TCP adds the 8-byte frame header in front of the padded request, while USB sends the
            // request as it is.
            EXPECT_EQ(state->written[0].size(), c.requestSize + (type == communications::ProtocolType::Usb ? 0 : 8));
            EXPECT_TRUE(state->written[0] ==
                        (type == communications::ProtocolType::Usb ? expected : AddNetworkFrameHeader(expected)));
        }
    }
}

// A null printer handle gives 1000 with the message "printer", unlike the null-message refusal of
// bad records. A null error pointer is accepted by all three functions, and the status call still
// returns true.
TEST_F(FirmwareFunctionsTest, NullHandleAndNullRecord) {
    qzbidi_error_tag error{};
    EXPECT_FALSE(qzbidi_get_printer_status(nullptr, &error));
    EXPECT_EQ(error.code, 1000);
    EXPECT_STREQ(error.message, "printer");
    error = {};
    qzbidi_update_firmware(nullptr, nullptr, 0, &error);
    EXPECT_EQ(error.code, 1000);
    EXPECT_STREQ(error.message, "printer");
    error = {};
    EXPECT_EQ(qzbidi_get_firmware_versions(nullptr, &error), nullptr);
    EXPECT_EQ(error.code, 1000);
    EXPECT_STREQ(error.message, "printer");
    EXPECT_FALSE(qzbidi_get_printer_status(nullptr, nullptr));
    qzbidi_update_firmware(handle(), nullptr, 3, nullptr);
    EXPECT_TRUE(qzbidi_get_printer_status(handle(), nullptr));
    qzbidi_free_string(qzbidi_get_firmware_versions(handle(), nullptr));
}

}  // namespace
}  // namespace QzBidi::firmware_c_test
