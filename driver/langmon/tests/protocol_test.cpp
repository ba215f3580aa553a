// The pure parts of the printer conversation: the status request, the
// command-set walk and the reply reader.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "langmon/protocol.h"

namespace {

using namespace langmon;
using Bytes = std::vector<std::uint8_t>;

TEST(StatusRequest, TwentySixBytesInTheEscapeEnvelope) {
    for (std::uint8_t rq : {kRequestStatus, kRequestStatistics, kRequestVersion}) {
        const Bytes expected = {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x00, 0x44, 0x00, 0x40,
                                0x1B, 0x00, 0x01, rq,   0x00, 0x00, 0x00, 0x1B, 0x7C,
                                0x31, 0x30, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00};
        StatusRequest r = BuildStatusRequest(rq);
        EXPECT_EQ(Bytes(r.begin(), r.end()), expected) << int(rq);
    }
    EXPECT_EQ(kRequestStatistics, 1);
    EXPECT_EQ(kRequestVersion, 5);
}

TEST(DeviceIdWalk, CommandSetKeys) {
    const struct {
        std::string id;
        CommandSet expected;
    } cases[] = {
        {"MFG:Kestova;CMD:PJL,HEP;MDL:QZK-8n;", CommandSet::kHep},
        {"COMMAND SET:PJL;", CommandSet::kOther},
        {"MFG:X;MDL:Y;", CommandSet::kNone},
        {"cmd:HEP;", CommandSet::kNone},
        {" CMD:HEP;", CommandSet::kNone},
        {"CMD:hep;", CommandSet::kOther},
        {"CMD:HEP;COMMAND SET:PJL;", CommandSet::kOther},  // the last key wins
        {"COMMAND SET:PJL;CMD:HEP", CommandSet::kHep},
        {"CMD:;", CommandSet::kOther},
        {"CMD", CommandSet::kNone},
        {"CMDX:HEP;", CommandSet::kNone},
        {"CMD:A:HEP;", CommandSet::kHep},  // the key ends at the first ':'
        {"MFG:A;CMD:XHEPY", CommandSet::kHep},
        {std::string("CMD:PJL\0;CMD:HEP;", 17), CommandSet::kOther},  // text ends at NUL
        {"", CommandSet::kNone},
        {";;;:;", CommandSet::kNone},
        {std::string(1015, 'x') + ";CMD:HEP", CommandSet::kHep},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyDeviceId(c.id), c.expected) << c.id.substr(0, 40);
    }
}

// Plays scripted refills to the reader and counts them.
struct Script {
    std::deque<std::pair<Refill, Bytes>> steps;
    int refills = 0;

    ReplyReading Run() {
        return ReadReplies([this](std::uint8_t* buffer, std::uint32_t capacity,
                                  std::uint32_t* received) {
            ++refills;
            EXPECT_EQ(capacity, kReceiveCapacity - 1);
            if (steps.empty()) return Refill::kSilent;
            auto [kind, bytes] = steps.front();
            steps.pop_front();
            std::copy(bytes.begin(), bytes.end(), buffer);
            *received = static_cast<std::uint32_t>(bytes.size());
            return kind;
        });
    }
};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kStatus = {0x40, 0x00, 0x00, 0x07, 1, 2, 3, 4, 5, 6, 7};
const std::array<std::uint8_t, 7> kSeven = {1, 2, 3, 4, 5, 6, 7};

TEST(ReplyReader, FramesAndTheirOutcome) {
    const struct {
        const char* what;
        std::vector<Bytes> chunks;
        bool haveStatus;
    } cases[] = {
        {"status frame", {kStatus}, true},
        {"garbage first", {Cat({{0x00, 0x13, 0x7F, 0x24}, kStatus})}, true},
        {"split over two reads", {{0x40, 0x00}, {0x00, 0x07, 1, 2, 3, 4, 5, 6, 7}}, true},
        {"split in the payload", {{0x40, 0x00, 0x00, 0x07, 1, 2}, {3, 4, 5, 6, 7}}, true},
        {"'A' with code 0", {{0x41, 0x00, 0x00, 0x07, 1, 2, 3, 4, 5, 6, 7}}, false},
        {"'@' with code 6 restarts", {{0x40, 0x06, 0x00, 0x07, 1, 2, 3, 4, 5, 6, 7}}, false},
        {"code 9 restarts", {Cat({{0x40, 0x09}, kStatus})}, true},
        {"restarting code used up", {{0x40, 0x40, 0x00, 0x07, 1, 2, 3, 4, 5, 6, 7}}, false},
        {"'A' code 6 passed over", {Cat({{0x41, 0x06, 0, 0, 0, 2, 0x11, 0x12}, kStatus})}, true},
        {"found in a payload", {Cat({{0x40, 0x01, 0x00, 0x03}, kStatus})}, true},
        {"code 0 length 8 ends", {Cat({{0x40, 0x00, 0x00, 0x08}, kStatus})}, false},
        {"payload cut short", {{0x40, 0x00, 0x00, 0x07, 1, 2, 3}}, false},
        {"silence", {}, false},
    };
    for (const auto& c : cases) {
        Script s;
        for (const auto& chunk : c.chunks) s.steps.push_back({Refill::kData, chunk});
        ReplyReading r = s.Run();
        EXPECT_EQ(r.haveStatus, c.haveStatus) << c.what;
        EXPECT_FALSE(r.failed) << c.what;
        if (c.haveStatus) {
            EXPECT_EQ(r.status, kSeven) << c.what;
        }
    }
}

// The answer is whole with its status frame: after a short refill nothing
// more is read, however much the printer would still send. What the same
// refill brought after the frame is scanned on, and a later status frame
// there wins.
TEST(ReplyReader, EndsOnceAStatusFrameIsWhole) {
    Script s;
    s.steps.push_back({Refill::kData, kStatus});
    s.steps.push_back({Refill::kData, kStatus});
    ReplyReading r = s.Run();
    EXPECT_TRUE(r.haveStatus);
    EXPECT_EQ(s.refills, 1);

    Script split;
    split.steps.push_back({Refill::kData, Bytes(kStatus.begin(), kStatus.begin() + 6)});
    split.steps.push_back({Refill::kData, Bytes(kStatus.begin() + 6, kStatus.end())});
    split.steps.push_back({Refill::kData, kStatus});
    r = split.Run();
    EXPECT_TRUE(r.haveStatus);
    EXPECT_EQ(split.refills, 2);

    Script two;
    Bytes second = kStatus;
    second[4] = 9;
    two.steps.push_back({Refill::kData, Cat({kStatus, second})});
    r = two.Run();
    EXPECT_EQ(r.status[0], 9);
    EXPECT_EQ(two.refills, 1);
}

// A refill that fills the whole buffer may leave more in the port: reading
// goes on past a whole status frame until the first short refill (or
// silence), and a status frame in what follows wins.
TEST(ReplyReader, GoesOnAfterAStatusFrameWhileRefillsAreFull) {
    const std::size_t full = kReceiveCapacity - 1;
    Bytes second = kStatus;
    second[4] = 9;
    const Bytes fullWithFrame = Cat({Bytes(full - kStatus.size(), 0x24), kStatus});
    const struct {
        const char* what;
        std::vector<Bytes> chunks;
        int refills;          // refills made
        std::uint8_t first;   // the winning status's first byte
    } cases[] = {
        {"full, then a short refill with a later frame", {fullWithFrame, second, kStatus}, 2, 9},
        {"full, full, short", {fullWithFrame, Bytes(full, 0x24), second, kStatus}, 3, 9},
        {"full, then silence", {fullWithFrame}, 2, 1},
        {"full without a frame, then the frame", {Bytes(full, 0x24), kStatus, second}, 2, 1},
    };
    for (const auto& c : cases) {
        Script s;
        for (const auto& chunk : c.chunks) s.steps.push_back({Refill::kData, chunk});
        ReplyReading r = s.Run();
        EXPECT_TRUE(r.haveStatus) << c.what;
        EXPECT_FALSE(r.failed) << c.what;
        EXPECT_EQ(r.status[0], c.first) << c.what;
        EXPECT_EQ(s.refills, c.refills) << c.what;
    }
}

TEST(ReplyReader, AFailingReadFailsOnlyBeforeAStatusFrame) {
    Script before;
    before.steps.push_back({Refill::kData, {0x40, 0x00}});
    before.steps.push_back({Refill::kFailed, {}});
    ReplyReading r = before.Run();
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(r.haveStatus);

    // The frame ends a full refill, so the failing one is made.
    Script after;
    after.steps.push_back({Refill::kData, Cat({Bytes(kReceiveCapacity - 1 - kStatus.size(), 0x24), kStatus})});
    after.steps.push_back({Refill::kFailed, {}});
    r = after.Run();
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(r.haveStatus);
    EXPECT_EQ(r.status, kSeven);
    EXPECT_EQ(after.refills, 2);
}

}  // namespace
