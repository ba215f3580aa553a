// Set then get against the simulator's printer state, the log download in
// every order the simulator can send it, and the simulator's checks of what
// it receives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bidi/command.h"
#include "bidi/exchange.h"
#include "bidi/qzbidi.h"
#include "sim/printer_state.h"
#include "sim_queue_fixture.h"

namespace QzBidi {
namespace {

using Bytes = std::vector<std::uint8_t>;

class RoundTripTest : public testing::SimQueueFixture {
protected:
    // Frees the text and returns it; "<null>" when there was none.
    static std::string Take(char* text) {
        if (text == nullptr) return "<null>";
        std::string out(text);
        qzbidi_free_string(text);
        return out;
    }

    Bytes Block(int id) {
        qzbidi_error_tag error{};
        qzbidi_parameter_block_tag* block = qzbidi_get_parameter_block(handle(), id, &error);
        EXPECT_EQ(error.code, 0);
        if (block == nullptr) return {};
        Bytes out(block->data, block->data + block->length);
        qzbidi_free_parameter_block(block);
        return out;
    }

    qzbidi_error_tag error_{};
};

TEST_F(RoundTripTest, NetworkSettings) {
    for (int method : {0, 1}) {
        qzbidi_set_ip_address_method(handle(), method, &error_);
        EXPECT_EQ(error_.code, 0);
        EXPECT_EQ(qzbidi_get_ip_address_method(handle(), &error_), method);
        EXPECT_EQ(error_.code, 0);
    }
    for (const std::string& name : {std::string("printer1"), std::string(32, 'x'), std::string()}) {
        qzbidi_set_host_name(handle(), name.c_str(), &error_);
        EXPECT_EQ(Take(qzbidi_get_host_name(handle(), &error_)), name);
    }
    const qzbidi_ip_settings_tag ip = {{192, 168, 0, 10}, {255, 255, 255, 0}, {192, 168, 0, 254}};
    qzbidi_set_ip_settings(handle(), &ip, &error_);
    EXPECT_EQ(error_.code, 0);
    const Bytes network = Block(0x8011);
    ASSERT_EQ(network.size(), 72u);
    EXPECT_EQ(Bytes(network.begin() + 60, network.end()),
              (Bytes{0xC0, 0xA8, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x00, 0xFE}));
}

TEST_F(RoundTripTest, Schedules) {
    qzbidi_circulation_schedule_tag circulation{};
    circulation.count = 2;
    circulation.entries[0] = {13, 0, 1};
    circulation.entries[1] = {7, 30, 2};
    qzbidi_set_circulation_schedule(handle(), &circulation, &error_);
    EXPECT_EQ(Take(qzbidi_get_circulation_schedule(handle(), &error_)), R"({"07:30":"long","13:00":"normal"})");
    circulation.count = 0;
    qzbidi_set_circulation_schedule(handle(), &circulation, &error_);
    EXPECT_EQ(Take(qzbidi_get_circulation_schedule(handle(), &error_)), "{}");

    // The maintenance program's form: Sunday 08:00-17:00, the other days unset.
    qzbidi_humidification_schedule_tag humidification{};
    humidification.count = 7;
    humidification.entries[0] = {0, 8, 0, 17, 0};
    for (int day = 1; day < 7; ++day) humidification.entries[day] = {day, 255, 255, 255, 255};
    qzbidi_set_humidification_schedule(handle(), &humidification, &error_);
    EXPECT_EQ(error_.code, 0);
    EXPECT_EQ(Take(qzbidi_get_humidification_schedule(handle(), &error_)),
              R"({"0":"08:00,17:00","1":",","2":",","3":",","4":",","5":",","6":","})");
    // Day 255 after the first entry fills no slot; a write starts from an empty week.
    humidification.count = 2;
    humidification.entries[0] = {1, 9, 0, 10, 0};
    humidification.entries[1] = {255, 255, 255, 255, 255};
    qzbidi_set_humidification_schedule(handle(), &humidification, &error_);
    EXPECT_EQ(Take(qzbidi_get_humidification_schedule(handle(), &error_)),
              R"({"0":",","1":"09:00,10:00","2":",","3":",","4":",","5":",","6":","})");
    humidification.count = 0;
    qzbidi_set_humidification_schedule(handle(), &humidification, &error_);
    EXPECT_EQ(Take(qzbidi_get_humidification_schedule(handle(), &error_)), "{}");

    for (int option : {3, 1}) {
        qzbidi_set_humidification_stop(handle(), option, &error_);
        EXPECT_EQ(qzbidi_get_humidification_stop(handle(), &error_), option);
    }
}

TEST_F(RoundTripTest, HeadsAndAlignmentsLandInTheirParameterBlocks) {
    qzbidi_set_head_v_rating(handle(), 1, 0, 17, &error_);
    EXPECT_EQ(error_.code, 0);
    const Bytes heads = Block(0x8016);
    ASSERT_EQ(heads.size(), 438u);
    EXPECT_EQ(heads[434], 17);

    qzbidi_set_white_color_alignment(handle(), 1, 4, -2, &error_);
    qzbidi_set_white_ff_alignment(handle(), 1, -3, 5, &error_);
    Bytes alignment = Block(0x8013);
    ASSERT_EQ(alignment.size(), 60u);
    EXPECT_EQ(Bytes(alignment.begin() + 6, alignment.begin() + 8), (Bytes{0xFF, 0xFE}));
    EXPECT_EQ(Bytes(alignment.begin() + 54, alignment.begin() + 56), (Bytes{0x00, 0x04}));
    EXPECT_EQ(Bytes(alignment.begin() + 10, alignment.begin() + 12), (Bytes{0x00, 0x05}));
    EXPECT_EQ(Bytes(alignment.begin() + 58, alignment.begin() + 60), (Bytes{0xFF, 0xFD}));
    qzbidi_reset_white_color_alignment(handle(), 1, &error_);
    alignment = Block(0x8013);
    EXPECT_EQ(Bytes(alignment.begin() + 6, alignment.begin() + 8), (Bytes{0, 0}));
}

// ---- Log download --------------------------------------------------------------------------

struct Collected {
    Bytes bytes;
    std::vector<std::size_t> lengths;
    void* context = nullptr;
    bool seenOtherContext = false;
};

bool Collect(void* context, const unsigned char* data, size_t length) {
    auto* c = static_cast<Collected*>(context);
    if (c->context != nullptr && c->context != context) c->seenOtherContext = true;
    c->bytes.insert(c->bytes.end(), data, data + length);
    c->lengths.push_back(length);
    return true;
}

TEST_F(RoundTripTest, LogArrivesInOrderWhateverOrderItIsSentIn) {
    // 5 MiB shuffled; the simpler orders with less.
    for (const auto& [order, size] : {std::pair{qzsim::ChunkOrder::kInOrder, std::size_t{256 * 1024}},
                                      std::pair{qzsim::ChunkOrder::kReversed, std::size_t{256 * 1024}},
                                      std::pair{qzsim::ChunkOrder::kShuffled, std::size_t{5 * 1024 * 1024}}}) {
        qzsim::LogSettings log;
        log.size = size;
        log.chunkSize = 4096;
        const Bytes expected = qzsim::GenerateLog(log);
        sim().WithPrinter([&](qzsim::PrinterModel& m) {
            m.state.log = log;
            m.switches.logOrder = order;
        });
        Collected collected;
        collected.context = &collected;
        qzbidi_fetch_log(handle(), Collect, &collected, &error_);
        EXPECT_EQ(error_.code, 0);
        EXPECT_FALSE(collected.seenOtherContext);
        EXPECT_EQ(collected.lengths.size(), size / 4096);
        EXPECT_TRUE(collected.bytes == expected) << static_cast<int>(order);
    }
}

TEST_F(RoundTripTest, BrokenLogAnswers) {
    qzsim::LogSettings log;
    log.size = 10;
    log.chunkSize = 4;  // chunks of 4, 4 and 2 bytes
    struct Case {
        const char* name;
        std::function<void(qzsim::PrinterSwitches&)> set;
        std::vector<std::size_t> lengths;
        int code;
    };
    const std::vector<Case> cases = {
        {"repeat", [](qzsim::PrinterSwitches& s) { s.logRepeat = 0; }, {4, 4, 2}, 0},
        {"repeat shuffled",
         [](qzsim::PrinterSwitches& s) {
             s.logRepeat = 2;
             s.logOrder = qzsim::ChunkOrder::kReversed;
         },
         {4, 4, 2},
         0},
        {"no last", [](qzsim::PrinterSwitches& s) { s.logNoLast = true; }, {4, 4, 2}, 1006},
        {"empty last chunk", [](qzsim::PrinterSwitches& s) { s.logEmptyLastChunk = true; }, {4, 4, 2, 0}, 0},
        {"15-byte item", [](qzsim::PrinterSwitches& s) { s.logShortItem = true; }, {4}, 1006},
        {"length beyond", [](qzsim::PrinterSwitches& s) { s.logLengthBeyond = true; }, {4}, 1006},
    };
    for (const Case& c : cases) {
        sim().WithPrinter([&](qzsim::PrinterModel& m) {
            m.state.log = log;
            m.switches = {};
            c.set(m.switches);
        });
        Collected collected;
        qzbidi_fetch_log(handle(), Collect, &collected, &error_);
        EXPECT_EQ(error_.code, c.code) << c.name;
        EXPECT_EQ(collected.lengths, c.lengths) << c.name;
    }
}

// ---- The simulator's own checks ------------------------------------------------------------

// Sends hand-made items over the test connector and returns the violations.
class SimChecksTest : public testing::SimFixture {
protected:
    // Firmware parts expect no reply; every other item does.
    std::vector<std::string> Send(std::vector<Command> items) {
        for (Command& item : items) item.replyExpected = item.code != 26;
        auto connector = Connector();
        qzbidi_error_tag error{};
        GuardedCall(&error, [&] { Exchange(connector, CommandPacket::Request(0x1234, items)); });
        std::vector<std::string> names;
        for (const qzsim::Violation& v : sim().TakeViolations()) names.push_back(v.name);
        return names;
    }
};

TEST_F(SimChecksTest, ItemsBreakingTheRequestRulesAreNamed) {
    using V = std::vector<std::string>;
    const Command status{22, Bytes(8, 0)};
    auto item = [](std::uint16_t code, Bytes data) { return Command{code, std::move(data)}; };
    struct Case {
        std::vector<Command> items;
        V violations;
    };
    const std::vector<Case> cases = {
        {{status, item(128, {0, 0, 0, 1, 0, 0, 0, 0})}, {}},
        {{item(128, Bytes(8, 0))}, {qzsim::rule::kItemList}},
        {{status, item(28, {0, 0, 0x80, 0x11, 0, 0, 0, 0})}, {qzsim::rule::kItemList}},
        {{item(22, Bytes(8, 1))}, {qzsim::rule::kReservedBytes}},
        {{status, item(76, {0, 0, 0, 2, 0, 0, 0, 0})}, {qzsim::rule::kValueRange}},
        {{status, item(76, {0, 0, 0, 1, 0, 0, 0, 0, 0})}, {qzsim::rule::kPayloadLength}},
        {{status, item(155, {1, 0, 0, 0, 0, 0, 0, 9})}, {qzsim::rule::kReservedBytes}},
        {{status, item(116, {0, 1, 5, 0, 0, 0, 0, 0})}, {qzsim::rule::kResetValues}},
        {{status, item(49, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 18, 0, 0, 0, 0})}, {qzsim::rule::kValueRange}},
        {{status, item(26, {1, 0, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 1, 2, 3, 4, 1, 2, 3, 5})}, {qzsim::rule::kFirmwarePart}},
        {{status, item(26, {1, 0, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 1, 2, 3, 4, 1, 2, 3, 4})}, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(Send(cases[i].items), cases[i].violations) << i;
}

TEST_F(SimChecksTest, FirmwarePartsUpdateTheirComponentsAndTheLogNamesFields) {
    // A firmware part with id 6 (the heads) at version 2.01.0007; the data 01 02 03 04 05.
    const Bytes part = {6, 0, 0, 0, 0, 0, 0, 5, 0x02, 0x01, 0x00, 0x07, 1, 2, 3, 4, 5, 0x06, 0x02, 0x03, 0x04};
    EXPECT_TRUE(Send({Command{22, Bytes(8, 0)}, Command{26, part}}).empty());
    sim().WithPrinter([](qzsim::PrinterModel& m) {
        for (std::uint16_t id = 0x0600; id <= 0x0603; ++id) EXPECT_EQ(m.state.firmware[id], 0x02010007u) << id;
        EXPECT_EQ(m.state.firmware[0x0100], 0x01020003u);
    });
    const auto jobs = sim().Jobs();
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().operations, (std::vector<std::string>{"Status", "FirmwarePart part=6 size=5 version=02.01.0007 sum ok"}));

    // A part whose data carries its own version in the tag of the synthetic
    // packages ("QZFW", the id, three zero bytes, 01.01.0003), while its
    // record carries the package's main version: the log names the part's own.
    const Bytes tagged = {6,   0,   0,   0,   0, 0, 0, 12, 0x02, 0x01, 0x00, 0x07, 'Q',  'Z',  'F',  'W',
                          6,   0,   0,   0,   1, 1, 0, 3,  0x58, 0x5B, 0x46, 0x5A};
    EXPECT_TRUE(Send({Command{22, Bytes(8, 0)}, Command{26, tagged}}).empty());
    EXPECT_EQ(sim().Jobs().back().operations,
              (std::vector<std::string>{"Status", "FirmwarePart part=6 size=12 version=01.01.0003 sum ok"}));
    sim().WithPrinter([](qzsim::PrinterModel& m) { EXPECT_EQ(m.state.firmware[0x0600], 0x01010003u); });
    EXPECT_EQ(qzsim::PrinterModel::Describe(qzsim::Item{128, {0x2E, 0x15, 0x56, 0xC0, 0, 0, 0, 0}, 0}),
              "SetClock value=0x2E1556C0");
}

TEST_F(SimChecksTest, RecordedPartsAreViewsOfTheReceivedRequest) {
    const Bytes sound = {6, 0, 0, 0, 0, 0, 0, 5, 0x02, 0x01, 0x00, 0x07, 1, 2, 3, 4, 5, 0x06, 0x02, 0x03, 0x04};
    Bytes badSum = sound;
    badSum.back() = 0x05;
    EXPECT_EQ(Send({Command{22, Bytes(8, 0)}, Command{26, sound}, Command{26, badSum}}),
              (std::vector<std::string>{qzsim::rule::kFirmwarePart}));
    const std::vector<qzsim::RecordedJob> jobs = sim().Jobs();
    ASSERT_FALSE(jobs.empty());
    const qzsim::SharedBytes& raw = jobs.back().raw;
    sim().WithPrinter([&](qzsim::PrinterModel& m) {
        ASSERT_EQ(m.firmwareParts.size(), 2u);
        // A sound part is its announced size; a part with a bad sum is all
        // that lies between its header and its end.
        const Bytes expected[] = {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6, 2, 3, 5}};
        for (std::size_t i = 0; i < 2; ++i) {
            const qzsim::SharedBytes& bytes = m.firmwareParts[i].bytes;
            EXPECT_TRUE(bytes == expected[i]) << i;
            EXPECT_TRUE(bytes.data() >= raw.data() && bytes.data() + bytes.size() <= raw.data() + raw.size()) << i;
        }
        // Handed to the printer outside a received request, a part keeps a copy.
        std::vector<qzsim::Violation> violations;
        m.BeginRequest();
        m.Answer(qzsim::Item{26, sound, 8}, 0, violations);
        m.EndRequest(0);
        EXPECT_TRUE(violations.empty());
        ASSERT_EQ(m.firmwareParts.size(), 3u);
        EXPECT_TRUE(m.firmwareParts[2].bytes == expected[0]);
    });
}

}  // namespace
}  // namespace QzBidi
