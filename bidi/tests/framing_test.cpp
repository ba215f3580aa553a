/*
 * These tests check the request serializer byte for byte, the 10240-byte units it pads to, the
 * 8-byte network frame header and the transaction id drawn from the process clock. The reply
 * parser is fed hand-built start, item and end commands through both its span and stream forms,
 * which must agree on every success and give code 1006 on every failure. A request's own bytes
 * must parse back to the same items, and SplitFrame must keep the jobs read before its first
 * failure.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bidi/command.h"
#include "bidi/error.h"
#include "platform/clock.h"
#include "platform_testing/test_clock.h"

namespace QzBidi {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }
// The left side is taken by value and appended to, so chains such as Start(9) + Sharp(...) +
// End(9) build a reply without changing their parts.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Copies n bytes starting at offset at, and callers keep at + n within b.
Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

Command Item(std::uint16_t code, Bytes data) { return Command{code, std::move(data), true}; }

// The expected layout is 2432 zero bytes, then the 32-byte start command with id 0x01020304 at
// bytes 8 to 11, two 16-byte items, the 16-byte end command repeating the id, and 7728 zeros. The
// fixed 4528 bytes plus 32 of items make 4560, and 5680 of those zeros pad it to 10240.
TEST(BidiRequestBytes, StatusAndClockRequestIsExactly10240Bytes) {
    const CommandPacket request = CommandPacket::Request(
        0x01020304, {Item(0x16, Zeros(8)), Item(0x80, {0x2E, 0x15, 0x56, 0xC0, 0, 0, 0, 0})});
    const Bytes bytes = request.Serialize();
    ASSERT_EQ(bytes.size(), 10240u);
    EXPECT_EQ(Slice(bytes, 0, 2432), Zeros(2432));
    EXPECT_EQ(Slice(bytes, 2432, 32),
              (Bytes{0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 0x43, 0x00, 1, 2, 3, 4} + Zeros(20)));
    EXPECT_EQ(Slice(bytes, 2464, 16), (Bytes{0x23, 0x23, 0x00, 0x16, 0, 0, 0, 8} + Zeros(8)));
    EXPECT_EQ(Slice(bytes, 2480, 16),
              (Bytes{0x23, 0x23, 0x00, 0x80, 0, 0, 0, 8, 0x2E, 0x15, 0x56, 0xC0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(bytes, 2496, 16),
              (Bytes{0x1B, 0x7C, 0x31, 0x30, 0x24, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(bytes, 2512, 2048 + 5680), Zeros(2048 + 5680));
}

// The padded size is the next multiple of 10240 strictly above the unpadded length. With 4528
// fixed bytes, items of 5712 make exactly 10240 and take a second unit, 5711 make 10239 and stay
// at one unit, and 5713 make 10241 and take two.
TEST(BidiRequestBytes, PaddingAlwaysAddsOneToAWhole10240) {
    // Items of 5712 bytes make the job 10240 before its padding.
    const struct {
        std::vector<std::size_t> payloads;
        std::size_t total;
    } cases[] = {
        {{5712 - 8}, 20480},
        {{2800, 2896}, 20480},
        {{}, 10240},
        {{5712 - 9}, 10240},
        {{5712 - 7}, 20480},
    };
    for (const auto& c : cases) {
        std::vector<Command> items;
        // Each payload gains an 8-byte item header, so 5704 data bytes make a 5712-byte item.
        for (std::size_t n : c.payloads) items.push_back(Item(0x20, Bytes(n, 0xAB)));
        EXPECT_EQ(CommandPacket::Request(7, items).Serialize().size(), c.total) << c.payloads.size();
    }
}

// The header is 0x40 0x40 followed by the body length big-endian in its last bytes: 0x28 0x00 is
// 10240, and an empty body gives a length of zero.
TEST(BidiRequestBytes, NetworkFrameHeaderCarriesTheBigEndianLength) {
    const Bytes framed = AddNetworkFrameHeader(CommandPacket::Request(1, {Item(0x16, Zeros(8))}).Serialize());
    ASSERT_EQ(framed.size(), 8u + 10240u);
    EXPECT_EQ(Slice(framed, 0, 8), (Bytes{0x40, 0x40, 0, 0, 0, 0, 0x28, 0x00}));
    EXPECT_EQ(AddNetworkFrameHeader({}), (Bytes{0x40, 0x40, 0, 0, 0, 0, 0, 0}));
}

// The argument counts nanoseconds, 10,000,000 to a unit, so 9,999,999 is still 0. The count wraps
// at 0xFFFFFFFF units, so exactly that many gives 0, seven more give 7, and 0xFFFFFFFE is the
// largest id. The static_asserts also prove that MakeTransactionId is constexpr.
TEST(BidiTransactionId, CountsTenMillisecondUnitsModulo0xFFFFFFFF) {
    static_assert(MakeTransactionId(9'999'999) == 0);
    static_assert(MakeTransactionId(10'000'000) == 1);
    static_assert(MakeTransactionId(0xFFFFFFFFull * 10'000'000) == 0);
    static_assert(MakeTransactionId((0xFFFFFFFFull + 7) * 10'000'000 + 3) == 7);
    EXPECT_EQ(MakeTransactionId(0xFFFFFFFEull * 10'000'000), 0xFFFFFFFEu);
}

// The id changes only when the clock crosses a 10 ms unit: 9 ms later it is the same, 10 ms gives
// one more, and 260 ms in all gives 26 more.
TEST(BidiTransactionId, NowFollowsTheProcessClock) {
    qz::testing::TestClock clock;
    qz::ScopedClockOverride use(clock);
    const std::uint32_t first = NewTransactionId();
    clock.advance(std::chrono::milliseconds(9));
    EXPECT_EQ(NewTransactionId(), first);  // the same 10 ms unit
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(NewTransactionId(), first + 1);
    clock.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(NewTransactionId(), first + 26);
}

// ---- Reply parser ----------------------------------------------------------------

Bytes Start(std::uint32_t id, std::uint8_t code = 0x0C, std::uint8_t type = 'C') {
    // The start command is 0x1B 0x7C 0x31 0x30 0x40, then the code, the job type and a zero, the
    // id with its most significant byte first, and 20 zeros, 32 bytes in all.
    return Bytes{0x1B, 0x7C, 0x31, 0x30, 0x40, code, type, 0,
                 static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                 static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)} +
           Zeros(20);
}
// An item is 0x23 0x23, then the code in two big-endian bytes and the length in four, followed by
// the data, so Sharp(48, kStatus) is 24 bytes.
Bytes Sharp(std::uint16_t code, const Bytes& data) {
    const auto n = static_cast<std::uint32_t>(data.size());
    return Bytes{0x23, 0x23, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code),
                 static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                 static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)} +
           data;
}
// The end command has 16 bytes: the introducer with 0x24, the end code, two zeros, the id
// big-endian and four zeros.
Bytes End(std::uint32_t id, std::uint8_t code = 0) {
    return Bytes{0x1B, 0x7C, 0x31, 0x30, 0x24, code, 0, 0,
                 static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                 static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 0, 0, 0};
}

struct Parsed {
    bool ok = false;
    std::int32_t code = 0;
    CommandPacket job;
};

// On an Error, ok stays false and the error's code is kept, while any other exception escapes and
// fails the test.
Parsed FromRange(const Bytes& b) {
    Parsed out;
    try {
        std::span<const std::uint8_t> s(b);
        out.job = ParseResponses(s);
        out.ok = true;
    } catch (const Error& e) {
        out.code = e.Code();
    }
    return out;
}

// The same parse runs through an istringstream over the same bytes, so the stream form sees
// exactly what the span form sees.
Parsed FromStream(const Bytes& b) {
    Parsed out;
    std::istringstream in(std::string(b.begin(), b.end()));
    try {
        out.job = ParseResponses(in);
        out.ok = true;
    } catch (const Error& e) {
        out.code = e.Code();
    }
    return out;
}

// A 16-byte status payload whose status word is 0.
const Bytes kStatus = Bytes{0, 0, 0, 0} + Zeros(12);

// Garbage, a repeated introducer and zero runs before or between items are skipped. Any other byte
// between items, a cut inside the start, an item header or its data, or a zero run with no end
// command fails with 1006. An end cut right after its introducer still counts, and a length of
// 0xFFFFFFFF with only 100 bytes behind it is refused.
TEST(BidiReplyParser, RangeAndStreamFormsAgreeOnEveryCase) {
    const Bytes introducerTwice = Bytes{0x1B, 0x7C} + Start(9) + Sharp(48, kStatus) + End(9);
    const struct {
        const char* name;
        Bytes input;
        bool ok;
        std::size_t items;
    } cases[] = {
        {"ESC | ESC | 1 0 @", introducerTwice, true, 1},
        {"garbage before", Text("@@xx\x1b|1") + Start(9) + Sharp(48, kStatus) + End(9), true, 1},
        {"zeros before and between items",
         Zeros(300) + Start(9) + Zeros(7) + Sharp(48, kStatus) + Zeros(3) + Sharp(80, Zeros(16)) + Zeros(5) + End(9),
         true, 2},
        {"0x41 between items", Start(9) + Sharp(48, kStatus) + Bytes{0x41} + Sharp(80, kStatus) + End(9), false, 0},
        {"# x", Start(9) + Sharp(48, kStatus) + Text("#x") + End(9), false, 0},
        {"item of length 0", Start(9) + Sharp(80, {}) + End(9), true, 1},
        {"end cut after ESC|10$", Start(9) + Sharp(48, kStatus) + Slice(End(9), 0, 5), true, 1},
        {"ESC|10# where the end belongs", Start(9) + Sharp(48, kStatus) + Text("\x1b|10#") + Zeros(11), false, 0},
        {"ends in the start command", Slice(Start(9), 0, 20), false, 0},
        {"ends in an item header", Start(9) + Slice(Sharp(48, kStatus), 0, 5), false, 0},
        {"ends in item data", Start(9) + Slice(Sharp(48, kStatus), 0, 12), false, 0},
        {"ends in a zero run", Start(9) + Sharp(48, kStatus) + Zeros(40), false, 0},
        {"ends before any job", Zeros(100), false, 0},
        {"start code 0, job type D", Start(9, 0x00, 'D') + Sharp(48, kStatus) + End(9), true, 1},
        {"item length 0xFFFFFFFF", Start(9) + Bytes{0x23, 0x23, 0, 48, 0xFF, 0xFF, 0xFF, 0xFF} + Zeros(100) + End(9),
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed range = FromRange(c.input);
        const Parsed stream = FromStream(c.input);
        ASSERT_EQ(range.ok, c.ok);
        ASSERT_EQ(stream.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(range.code, 1006);
            EXPECT_EQ(stream.code, 1006);
            continue;
        }
        for (const Parsed* p : {&range, &stream}) {
            EXPECT_EQ(p->job.transactionId, 9u);
            ASSERT_EQ(p->job.items.size(), c.items);
        }
        // Every accepted case has at least one item, so items[0] exists in both forms.
        EXPECT_EQ(range.job.items[0].code, stream.job.items[0].code);
        EXPECT_EQ(range.job.items[0].data, stream.job.items[0].data);
    }
}

// The end's id and code are kept as read even when they differ from the start's. The span advances
// past the first job only, leaving 4 zeros, a 32-byte start and a 16-byte end, 52 bytes in all.
TEST(BidiReplyParser, KeepsTheFieldsAsReadAndStopsAfterTheJob) {
    const Bytes two = Start(0xA1B2C3D4, 0x00, 'D') + Sharp(48, kStatus) + Sharp(80, {}) + End(0x11223344, 7) +
                      Zeros(4) + Start(2) + End(2);
    std::span<const std::uint8_t> rest(two);
    const CommandPacket first = ParseResponses(rest);
    EXPECT_EQ(first.startCode, 0x00);
    EXPECT_EQ(first.jobType, 'D');
    EXPECT_EQ(first.transactionId, 0xA1B2C3D4u);
    EXPECT_EQ(first.endCode, 7);
    EXPECT_EQ(first.endId, 0x11223344u);
    ASSERT_EQ(first.items.size(), 2u);
    EXPECT_EQ(first.items[0].data, kStatus);
    EXPECT_TRUE(first.items[1].data.empty());
    EXPECT_EQ(rest.size(), 4u + 32u + 16u);
    EXPECT_EQ(ParseResponses(rest).transactionId, 2u);
    EXPECT_TRUE(rest.empty());

    // An end command cut after its introducer reads its missing bytes as zero.
    const Bytes cut = Start(5) + Slice(End(5), 0, 9);
    std::span<const std::uint8_t> s(cut);
    const CommandPacket job = ParseResponses(s);
    EXPECT_EQ(job.endId, 0u);
}

// The 2048 trailing zeros do not cost the two jobs before them, text after one job still leaves
// that job, and an empty frame gives no jobs.
TEST(BidiReplyParser, SplitFrameKeepsTheJobsBeforeTheFirstFailure) {
    const Bytes frame = Start(1) + Sharp(48, kStatus) + End(1) + Start(2) + End(2) + Zeros(2048);
    const auto jobs = SplitFrame(frame);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].transactionId, 2u);
    EXPECT_EQ(SplitFrame(Start(1) + End(1) + Text("garbage")).size(), 1u);
    EXPECT_TRUE(SplitFrame({}).empty());
}

// The 2432 leading zeros and the padding are skipped on the way back, and the request's end
// command carries its own id, so endId equals transactionId.
TEST(BidiReplyParser, RequestBytesParseBackToTheSameItems) {
    const CommandPacket request =
        CommandPacket::Request(0xCAFE0001, {Item(0x16, Zeros(8)), Item(0x80, Bytes(5000, 0x5A))});
    const Bytes bytes = request.Serialize();
    std::span<const std::uint8_t> s(bytes);
    const CommandPacket back = ParseResponses(s);
    EXPECT_EQ(back.transactionId, request.transactionId);
    EXPECT_EQ(back.endId, request.transactionId);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[1].data, request.items[1].data);
}

}  // namespace
}  // namespace QzBidi
