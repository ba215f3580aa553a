// The library against the simulator: what the library sends, the simulator
// decodes; what the simulator answers, the library decodes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bidi/error.h"
#include "bidi/exchange.h"
#include "bidi_testing/sim_fixture.h"
#include "platform/clock.h"
#include "sim/codec.h"
#include "sim/simulator.h"

namespace QzBidi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::SimFixture;

// Takes the left operand by value, so the caller's vector is untouched and the copy gets the right
// operand appended. For example, {0, 0, 0, 19} + Bytes(12, 0) gives the 16-byte status answer
// expected below.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds an item from a code and its data, always with the third Command field set to true.
// Status() is item 22 with 8 zero data bytes; in the server tests it is answered with item 48.
Command Item(std::uint16_t code, Bytes data) { return Command{code, std::move(data), true}; }
Command Status() { return Item(22, Bytes(8, 0)); }

// Keeps the violation names in their reported order, so a test can compare the exact list; no
// violations gives an empty list.
std::vector<std::string> Names(const std::vector<qzsim::Violation>& violations) {
    std::vector<std::string> out;
    for (const auto& v : violations) out.push_back(v.name);
    return out;
}

// ---- Decoding what the library sends ------------------------------------------------

// Test addresses in a row are all different host addresses, across every
// place where their last byte would wrap.
TEST(TestAddresses, EachCallGivesAnotherHostAddress) {
    // 600 calls cross the wrap of the last byte at least twice. Each address must parse as IPv4,
    // have 127 as its first octet and a last byte other than 0, and never repeat;
    // insert(...).second is false on a repeat.
    std::set<std::string> seen;
    for (int i = 0; i < 600; ++i) {
        const std::string address = qzsim::NextTestAddress();
        in_addr parsed{};
        ASSERT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
        const std::uint32_t host = ntohl(parsed.s_addr);
        EXPECT_EQ(host >> 24, 127u) << address;
        EXPECT_NE(host & 0xFFu, 0u) << address;
        EXPECT_TRUE(seen.insert(address).second) << address << " given twice";
    }
}

TEST(SimDecoder, LibraryRequestsDecodeWithoutViolation) {
    // The cases cover one item, two items, a lone item 35, no items at all, and two large items
    // whose data totals 2800 + 2896 = 5712 bytes.
    const std::vector<std::vector<Command>> cases = {
        {Status()},
        {Status(), Item(128, {1, 2, 3, 4, 5, 6, 7, 8})},
        {Item(35, Bytes(8, 0))},
        {},
        {Item(0x41, Bytes(2800, 0x33)), Item(0x42, Bytes(2896, 0x44))},  // 5712 bytes of items
    };
    for (const auto& items : cases) {
        const CommandPacket request = CommandPacket::Request(0xA0B0C0D0, items);
        const Bytes bytes = request.Serialize();
        // Each request is decoded both bare and behind a network frame header, so DecodeRequest
        // must accept either form.
        for (const Bytes& input : {bytes, AddNetworkFrameHeader(bytes)}) {
            const qzsim::DecodedJob job = qzsim::DecodeRequest(input);
            // The streamed message is only built when the expectation fails, which is when there
            // is at least one violation, so front() has an element.
            EXPECT_TRUE(job.violations.empty()) << items.size() << " " << Names(job.violations).front();
            EXPECT_EQ(job.type, 'C');
            EXPECT_EQ(job.id, 0xA0B0C0D0u);
            ASSERT_EQ(job.items.size(), items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                EXPECT_EQ(job.items[i].code, items[i].code);
                EXPECT_EQ(job.items[i].data, items[i].data);
            }
        }
    }
}

TEST(SimDecoder, EachMutationBreaksExactlyOneNamedRule) {
    // The two-item request serializes to 10240 bytes. It has 2432 lead-in zeros, a 32-byte start
    // command, two 16-byte items (8-byte header plus 8 data bytes each) and a 16-byte end command.
    // So end = 2496 and afterEnd = 2512.
    const Bytes valid = CommandPacket::Request(0x01020304, {Status(), Item(128, Bytes(8, 1))}).Serialize();
    ASSERT_EQ(valid.size(), 10240u);
    const std::size_t start = 2432, end = 2432 + 32 + 32, afterEnd = end + 16;
    // Each helper takes the bytes by value and returns a changed copy, so every case starts from
    // the same valid request.
    auto erase = [](Bytes b, std::size_t at) {
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    auto insert = [](Bytes b, std::size_t at) {
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), 0);
        return b;
    };
    auto set = [](Bytes b, std::size_t at, std::uint8_t v) {
        b[at] = v;
        return b;
    };
    auto resize = [](Bytes b, std::size_t n) {
        b.resize(n, 0);
        return b;
    };
    // Each case changes one thing and must yield exactly one violation, the named rule. The first
    // two cases keep the length at 10240 by resizing or erasing the last byte, so only the lead-in
    // count changes. The tail cases show the limits. After the end command, 2047 zeros (length
    // 4559) breaks kTailZeros and 2048 zeros (length 4560) breaks kPaddingMissing. A length of
    // 10241 breaks kPaddingLength, and a nonzero last byte at 10239 breaks kTrailingBytes.
    const struct {
        const char* name;
        Bytes bytes;
        const char* rule;
    } cases[] = {
        {"2431 leading zeros", resize(erase(valid, 0), 10240), qzsim::rule::kLeadIn},
        {"2433 leading zeros", erase(insert(valid, 0), 10240), qzsim::rule::kLeadIn},
        {"start code 0x0D", set(valid, start + 5, 0x0D), qzsim::rule::kStartCode},
        {"job type D", set(valid, start + 6, 'D'), qzsim::rule::kJobType},
        {"byte 20 of the start command", set(valid, start + 20, 1), qzsim::rule::kStartReserved},
        {"zero between sharp commands", erase(insert(valid, 2432 + 32 + 16), 10240), qzsim::rule::kItemGap},
        {"end id differs", set(valid, end + 11, 5), qzsim::rule::kEndId},
        {"end code 1", set(valid, end + 5, 1), qzsim::rule::kEndCode},
        {"2047 zeros after the end command", resize(valid, afterEnd + 2047), qzsim::rule::kTailZeros},
        {"p = 0", resize(valid, afterEnd + 2048), qzsim::rule::kPaddingMissing},
        {"10240 k + 1", resize(valid, 10241), qzsim::rule::kPaddingLength},
        {"a byte after the padding", set(valid, 10239, 9), qzsim::rule::kTrailingBytes},
    };
    for (const auto& c : cases) {
        const auto job = qzsim::DecodeRequest(c.bytes);
        EXPECT_EQ(Names(job.violations), std::vector<std::string>{c.rule}) << c.name;
    }
}

// Declared here because the decoder tests use it, and it is defined after the fixture.
Bytes PrintJob();

// A job decoded piece by piece, however its bytes are split, is the job
// decoded whole: cut at every length through its commands (every way a job
// can end short) and at lengths in its tail, fed a byte, five bytes and all
// at a time.
TEST(SimDecoder, PiecesDecodeAsTheWholeJob) {
    // commandsEnd is 2432 + 32 + 32 + 16 + 4 = 2516 for the request and 2432 + 32 + 12 + 16 + 4 =
    // 2496 for the print job, whose single name record is 12 bytes.
    const Bytes request = CommandPacket::Request(0x01020304, {Status(), Item(128, Bytes(8, 1))}).Serialize();
    const struct {
        const char* name;
        Bytes job;
        std::size_t commandsEnd;  // the end command's last byte, and a little beyond
    } jobs[] = {{"request", request, 2432 + 32 + 32 + 16 + 4}, {"print job", PrintJob(), 2432 + 32 + 12 + 16 + 4}};
    for (const auto& j : jobs) {
        // Besides every length from 2432 to commandsEnd, the cuts include an empty job, one byte,
        // a lead-in one short, the job less its last byte, and the whole job.
        std::vector<std::size_t> cuts = {0, 1, 2431, j.job.size() - 1, j.job.size()};
        for (std::size_t cut = 2432; cut <= j.commandsEnd; ++cut) cuts.push_back(cut);
        Bytes noisy = j.job;
        // The byte sits 10 before the end, inside the tail zeros, so each cut that reaches it must
        // report the same tail violation whether decoded whole or in pieces.
        noisy[noisy.size() - 10] = 7;  // a byte after the end command's zeros
        for (const Bytes& whole : {j.job, noisy}) {
            for (std::size_t cut : cuts) {
                const std::span<const std::uint8_t> bytes = std::span(whole).first(cut);
                // DecodeJob on the whole span is the reference; the streaming decoder must match
                // it in types, ids, items, item offsets, and violation names and offsets.
                const qzsim::DecodedJob expected = qzsim::DecodeJob(bytes);
                for (std::size_t piece : {std::size_t{1}, std::size_t{5}}) {
                    SCOPED_TRACE(std::string(j.name) + " cut at " + std::to_string(cut) + " in pieces of " +
                                 std::to_string(piece));
                    qzsim::JobDecoder decoder;
                    // The last piece may be shorter, e.g. 2433 bytes in pieces of 5 ends with a
                    // 3-byte piece, and Fed() must still count exactly the cut.
                    for (std::size_t at = 0; at < bytes.size(); at += piece) {
                        decoder.Feed(bytes.subspan(at, std::min(piece, bytes.size() - at)));
                    }
                    EXPECT_EQ(decoder.Fed(), cut);
                    const qzsim::DecodedJob got = decoder.Finish();
                    EXPECT_EQ(got.type, expected.type);
                    EXPECT_EQ(got.id, expected.id);
                    ASSERT_EQ(got.items.size(), expected.items.size());
                    for (std::size_t i = 0; i < got.items.size(); ++i) {
                        EXPECT_EQ(got.items[i].code, expected.items[i].code);
                        EXPECT_EQ(got.items[i].data, expected.items[i].data);
                        EXPECT_EQ(got.items[i].offset, expected.items[i].offset);
                    }
                    ASSERT_EQ(got.violations.size(), expected.violations.size());
                    for (std::size_t i = 0; i < got.violations.size(); ++i) {
                        EXPECT_EQ(got.violations[i].name, expected.violations[i].name);
                        EXPECT_EQ(got.violations[i].offset, expected.violations[i].offset);
                    }
                }
            }
        }
    }
    // The whole request decodes clean; one cut inside its first item is
    // truncated there.
    EXPECT_TRUE(qzsim::DecodeJob(request).violations.empty());
    // 2432 + 32 + 10 stops after the first item's 8-byte header and 2 of its 8 data bytes, so the
    // only violation is kItemTruncated.
    EXPECT_EQ(Names(qzsim::DecodeJob(std::span(request).first(2432 + 32 + 10)).violations),
              std::vector<std::string>{qzsim::rule::kItemTruncated});
}

// A decoder that keeps only the job name holds no other item, however many
// the job has; it says when the job is in progress.
TEST(SimDecoder, AStreamingDecoderKeepsTheJobNameAndKnowsAJobInProgress) {
    // The job is rebuilt with a second name record after the first. It is cut at 2476 (lead-in,
    // start command, first record), the extra record with code 0x22 and 4 data bytes is appended,
    // then the rest of the job from its end command on.
    const Bytes job = PrintJob();
    qzsim::JobDecoder all, name(qzsim::JobDecoder::Items::kJobName);
    Bytes twice = job;
    twice.resize(2432 + 32 + 12);  // lead-in, start command, the name record
    const Bytes record = {0x23, 0x23, 0x00, 0x22, 0, 0, 0, 4, 'x', 'y', 'z', 0};
    twice.insert(twice.end(), record.begin(), record.end());  // a second name
    twice.insert(twice.end(), job.begin() + 2432 + 32 + 12, job.end());
    // InProgress is false before any byte, true once the start command is fed (2464 bytes), and
    // false again after the end command.
    EXPECT_FALSE(name.InProgress());
    name.Feed(std::span(twice).first(2432 + 32));
    EXPECT_TRUE(name.Started());
    EXPECT_EQ(name.Type(), 'P');
    EXPECT_TRUE(name.InProgress());
    name.Feed(std::span(twice).subspan(2432 + 32));
    all.Feed(twice);
    EXPECT_FALSE(name.InProgress()) << "the end command came";
    // The name-only decoder keeps one item, the job's first record with data "job" and no padding
    // byte. The decoder keeping everything returns both records.
    const qzsim::DecodedJob kept = name.Finish();
    ASSERT_EQ(kept.items.size(), 1u);
    EXPECT_EQ(kept.items[0].data, (Bytes{'j', 'o', 'b'}));
    EXPECT_EQ(all.Finish().items.size(), 2u);
}

// ---- The server ------------------------------------------------------------------------

class SimTest : public SimFixture {
protected:
    // A raw connection to the simulator's request port.
    int Connect(std::uint16_t port = 48000) {
        // The address comes from the fixture's simulator. A failed connect is recorded as a test
        // failure, but the descriptor is still returned.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        inet_pton(AF_INET, address().c_str(), &addr.sin_addr);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    }
    static void Send(int fd, const Bytes& b) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE
        // and ending the test process.
        ASSERT_EQ(::send(fd, b.data(), b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(b.size()));
    }
    static Bytes ReceiveExactly(int fd, std::size_t n) {
        Bytes out(n);
        std::size_t done = 0;
        // recv may return fewer bytes than asked, so it loops. On close (0) or error it stops and
        // returns what arrived, so a short or empty result means the peer closed early.
        while (done < n) {
            const ssize_t got = ::recv(fd, out.data() + done, n - done, 0);
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        out.resize(done);
        return out;
    }

    // Each call makes its own connector, so each request goes out on a new connection. The result
    // is the list of answer jobs.
    std::vector<CommandPacket> Request(const std::vector<Command>& items, std::uint32_t id = 0x0BADF00D) {
        auto connector = Connector();
        return Exchange(connector, CommandPacket::Request(id, items));
    }
    // GuardedCall records any failure in the tag; code 0 means the request succeeded. The nonzero
    // codes the tests expect are 1002, 1005, 1006 and 1012.
    std::int32_t RequestOutcome(const std::vector<Command>& items) {
        qzbidi_error_tag error{};
        GuardedCall(&error, [&] { Request(items); });
        return error.code;
    }
};

Bytes PrintJob() {
    // The job is 2432 lead-in zeros, then a 16-byte start command (ESC|10@, start code 0x0C, type
    // 'P', id bytes 4 3 2 1) and 16 zeros. Next come one name record with code 0x22 and length 3,
    // and an end command ESC|10$ with the same id bytes. It is zero-filled to 4096 + 2048 = 6144
    // bytes.
    Bytes job(2432, 0);
    const Bytes start = {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 'P', 0, 4, 3, 2, 1, 0x14, 1, 1, 0};
    job.insert(job.end(), start.begin(), start.end());
    job.resize(job.size() + 16, 0);
    const Bytes record = {0x23, 0x23, 0x00, 0x22, 0, 0, 0, 3, 'j', 'o', 'b', 0};  // padded to 4
    job.insert(job.end(), record.begin(), record.end());
    const Bytes end = {0x1B, 0x7C, 0x31, 0x30, 0x24, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0};
    job.insert(job.end(), end.begin(), end.end());
    job.resize(4096 + 2048, 0);
    return job;
}

TEST_F(SimTest, PrintJobIsStoredByteForByteAndNotAnswered) {
    const Bytes job = PrintJob();
    const int fd = Connect();
    // Shutting the write side marks the end of the job. An empty one-byte read then shows the
    // simulator closed without sending anything back.
    Send(fd, AddNetworkFrameHeader(job));
    ::shutdown(fd, SHUT_WR);
    EXPECT_TRUE(ReceiveExactly(fd, 1).empty());  // closed without an answer
    ::close(fd);
    // The stored job must equal the bytes sent without their frame header.
    ASSERT_TRUE(sim().WaitForJobs(1, std::chrono::seconds(10)));
    ASSERT_EQ(sim().PrintJobs().size(), 1u);
    EXPECT_EQ(sim().PrintJobs()[0], job);

    // The raw print port takes the same job without a frame.
    const int raw = Connect(9100);
    // Port 9100 takes the job with no frame header, and the job is recorded with transport "raw".
    Send(raw, job);
    ::close(raw);
    ASSERT_TRUE(sim().WaitForJobs(2, std::chrono::seconds(10)));
    ASSERT_EQ(sim().PrintJobs().size(), 2u);
    EXPECT_EQ(sim().PrintJobs()[1], job);
    EXPECT_EQ(sim().Jobs()[1].transport, "raw");
}

TEST_F(SimTest, ReplyIsOneUnpaddedFrameWithTheAnswersInOrder) {
    sim().SetAnswer(128, 80, Bytes(16, 0x5C));
    sim().SetStatusWord(19);
    const CommandPacket request = CommandPacket::Request(0x11223344, {Status(), Item(128, Bytes(8, 0))});
    const int fd = Connect();
    Send(fd, AddNetworkFrameHeader(request.Serialize()));
    // The reply header is 8 bytes. Byte 0 is 0x40, byte 3 is zero, and bytes 4 to 7 hold the
    // payload length, most significant byte first.
    const Bytes header = ReceiveExactly(fd, 8);
    ASSERT_EQ(header.size(), 8u);
    EXPECT_EQ(header[0], 0x40);
    EXPECT_EQ(header[3], 0);
    const std::size_t length = (std::size_t{header[4]} << 24) | (header[5] << 16) | (header[6] << 8) | header[7];
    const Bytes payload = ReceiveExactly(fd, length);
    ::close(fd);
    // 96 bytes: a 32-byte start, two answers of 8-byte header plus 16 data bytes each, and a
    // 16-byte end, with no lead-in or padding.
    EXPECT_EQ(length, 32u + 24u + 24u + 16u);
    std::span<const std::uint8_t> rest(payload);
    const CommandPacket answer = ParseResponses(rest);
    // An empty remainder means the frame held exactly one answer job.
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(answer.transactionId, 0x11223344u);
    ASSERT_EQ(answer.items.size(), 2u);
    EXPECT_EQ(answer.items[0].code, 48);
    // The status answer carries the status word 19 in its first four bytes, most significant
    // first, followed by 12 zeros.
    EXPECT_EQ(answer.items[0].data, (Bytes{0, 0, 0, 19} + Bytes(12, 0)));
    EXPECT_EQ(answer.items[1].code, 80);
    EXPECT_EQ(answer.items[1].data, Bytes(16, 0x5C));
}

TEST_F(SimTest, FaultSwitchesReachTheLibraryAsTheyShould) {
    // Scaling time by 0.01 lets the 10 s reads and the 2 s and 30 s delays pass quickly; the 30 s
    // delay still outlasts the read and the 2 s one does not.
    qz::ScopedTimeScale fast(0.01);
    sim().SetAnswer(128, 80, Bytes(16, 0x5C));
    using F = qzsim::Faults;
    auto with = [](auto set) {
        F f;
        set(f);
        return f;
    };
    const struct {
        const char* name;
        F faults;
        std::int32_t code;  // 0: success with both answers
    } cases[] = {
        {"separate jobs", with([](F& f) { f.separateJobs = true; }), 0},
        {"separate frames", with([](F& f) { f.separateFrames = true; }), 0},
        {"two jobs in one frame", with([](F& f) { f.twoJobsInOneFrame = true; }), 0},
        {"zero-length frame first", with([](F& f) { f.zeroLengthFrameFirst = true; }), 0},
        {"leading job with another id", with([](F& f) { f.leadingForeignJob = true; }), 0},
        {"leading garbage", with([](F& f) { f.leadingGarbage = true; }), 0},
        {"frame bytes 2-3", with([](F& f) { f.frameReservedBytes = true; }), 0},
        {"end cut after ESC|10$", with([](F& f) { f.endCutAfterIntroducer = true; }), 0},
        {"2 s delay", with([](F& f) { f.delay = std::chrono::seconds(2); }), 0},
        {"reordered", with([](F& f) { f.reorder = true; }), 0},
        {"stray byte", with([](F& f) { f.strayByteBetweenItems = true; }), 1006},
        {"# x", with([](F& f) { f.sharpThenOther = true; }), 1006},
        {"cut inside an item", with([](F& f) { f.cutInsideItem = true; }), 1006},
        {"truncated", with([](F& f) { f.truncateTo = 50; }), 1006},
        {"no end command", with([](F& f) { f.noEndCommand = true; }), 1012},
        {"answer dropped", with([](F& f) { f.drop = {128}; }), 1012},
        {"close without reply", with([](F& f) { f.closeWithoutReply = true; }), 1006},
        {"never answer", with([](F& f) { f.neverAnswer = true; }), 1012},
        {"delay past 10 s", with([](F& f) { f.delay = std::chrono::seconds(30); }), 1012},
    };
    // Each case sets its faults fresh. Answers may come reordered or split over several jobs, so
    // the codes are gathered from every job and sorted before the compare.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim().SetFaults(c.faults);
        qzbidi_error_tag error{};
        std::vector<CommandPacket> answers;
        GuardedCall(&error, [&] { answers = Request({Status(), Item(128, Bytes(8, 0))}); });
        EXPECT_EQ(error.code, c.code);
        if (c.code != 0) continue;
        std::vector<std::uint16_t> codes;
        for (const auto& job : answers) {
            EXPECT_EQ(job.transactionId, 0x0BADF00Du);
            for (const auto& item : job.items) codes.push_back(item.code);
        }
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (std::vector<std::uint16_t>{48, 80}));
    }
}

TEST_F(SimTest, ExchangeEachReadsTheLibraryAnswersItemByItem) {
    sim().SetAnswer(128, 80, Bytes(16, 0x5C));
    sim().SetFaults([] {
        qzsim::Faults f;
        f.leadingForeignJob = true;
        return f;
    }());
    // With a leading job of another id, the callback must still see only the two answers to
    // request 77, in order.
    auto connector = Connector();
    std::vector<std::uint16_t> seen;
    ExchangeEach(connector, CommandPacket::Request(77, {Status(), Item(128, Bytes(8, 0))}),
                 [&](const Command& item) { seen.push_back(item.code); });
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{48, 80}));
}

TEST_F(SimTest, RequestWithoutHandlerIsAViolation) {
    qz::ScopedTimeScale fast(0.01);
    // Only the status answer comes, and the connection stays open.
    EXPECT_EQ(RequestOutcome({Status(), Item(0x77, Bytes(8, 0))}), 1012);
    ASSERT_TRUE(sim().WaitForJobs(1, std::chrono::seconds(10)));
    EXPECT_EQ(Names(sim().TakeViolations()), std::vector<std::string>{qzsim::rule::kNoHandler});
}

// A stall holds the request it begins on and every one after it, acting on
// none; waking, the printer acts on them in the order they came, and the
// stall does not come back.
TEST_F(SimTest, StalledPrinterActsOnWhatItHoldsWhenWoken) {
    qz::ScopedTimeScale fast(0.01);  // the connector's 10 s reads pass in 100 ms
    qzsim::Faults faults;
    faults.stallOn = 128;
    sim().SetFaults(faults);
    // The clock stays empty until a set-clock item has been acted on.
    const auto clock = [&] {
        std::optional<std::uint32_t> value;
        sim().WithPrinter([&](qzsim::PrinterModel& p) { value = p.state.clock; });
        return value;
    };
    // The clock takes the item's first four data bytes, most significant first, so setClock(2)
    // gives 0x2E155602.
    const auto setClock = [](std::uint8_t last) { return Item(128, {0x2E, 0x15, 0x56, last, 0, 0, 0, 0}); };

    EXPECT_EQ(RequestOutcome({Status()}), 0);  // no item of the code: answered
    // The first item 128 starts the stall. That request gets 1012, and the one behind it gets
    // 1005. Jobs() stays at 1 because neither held request has been acted on.
    EXPECT_EQ(RequestOutcome({Status(), setClock(1)}), 1012);
    ASSERT_TRUE(sim().WaitForStall(std::chrono::seconds(10)));
    EXPECT_EQ(RequestOutcome({Status()}), 1005);  // held behind it: a read, a time-out
    EXPECT_EQ(RequestOutcome({Status(), setClock(2)}), 1012);
    EXPECT_EQ(sim().Jobs().size(), 1u);
    EXPECT_FALSE(clock().has_value());

    sim().Wake();
    // Jobs() is read right after Wake with no wait, so the test expects the four jobs to be
    // recorded by then. The held requests are in arrival order, with clock values ending 1 and
    // then 2.
    const auto jobs = sim().Jobs();
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[1].items.back().data[3], 1);
    EXPECT_EQ(jobs[3].items.back().data[3], 2);
    EXPECT_EQ(jobs[3].answered, (std::vector<std::uint16_t>{48, 80}));
    EXPECT_EQ(clock(), 0x2E155602u);
    // A later item 128 is answered at once, showing the stall does not return.
    EXPECT_EQ(RequestOutcome({Status(), setClock(3)}), 0);
    EXPECT_EQ(clock(), 0x2E155603u);
}

// An asker that still waits when the printer wakes gets its answer.
TEST_F(SimTest, StalledPrinterAnswersAnAskerThatStillWaits) {
    qzsim::Faults faults;
    faults.stallOn = 128;
    sim().SetFaults(faults);
    std::vector<CommandPacket> answers;
    // No time scale here, so the asker's read is long enough to still be waiting when Wake runs;
    // join then waits for its answer.
    std::thread asker([&] { answers = Request({Status(), Item(128, Bytes(8, 0))}); });
    ASSERT_TRUE(sim().WaitForStall(std::chrono::seconds(10)));
    sim().Wake();
    asker.join();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].items.size(), 2u);
}

TEST_F(SimTest, QueuedAnswersComeFirstThenTheFixedOne) {
    sim().SetAnswer(128, 80, Bytes(16, 1));
    sim().QueueAnswer(128, 81, Bytes(16, 2));
    // The queued answer 81 is used by the first request, and the fixed answer 80 by the next.
    EXPECT_EQ(Request({Status(), Item(128, Bytes(8, 0))})[0].items[1].code, 81);
    EXPECT_EQ(Request({Status(), Item(128, Bytes(8, 0))})[0].items[1].code, 80);
}

TEST_F(SimTest, FrameShortOfItsLengthIsAViolation) {
    const Bytes bytes = CommandPacket::Request(3, {Status()}).Serialize();
    Bytes framed = AddNetworkFrameHeader(bytes);
    // The request is 10240 bytes (0x2800), so the length's low byte is 0. Adding 8 makes the
    // header claim 8 bytes more than follow.
    framed[7] = static_cast<std::uint8_t>(framed[7] + 8);
    const int fd = Connect();
    Send(fd, framed);
    ::shutdown(fd, SHUT_WR);
    // Waits for the simulator to close the connection before reading its violations.
    ReceiveExactly(fd, 1);
    ::close(fd);
    ASSERT_TRUE(sim().WaitForJobs(1, std::chrono::seconds(10)));
    EXPECT_EQ(Names(sim().TakeViolations()), std::vector<std::string>{qzsim::rule::kFrameShort});
}

TEST_F(SimTest, StoppedListeningRefusesTheConnection) {
    sim().StopListening();
    EXPECT_EQ(RequestOutcome({Status()}), 1002);
}

TEST_F(SimTest, TwoThreadsOnTwoConnectionsGetTheirOwnIds) {
    std::vector<std::uint32_t> got(2);
    std::vector<std::thread> threads;
    for (std::uint32_t i = 0; i < 2; ++i) {
        // Each thread makes five requests with its own id, 1000 or 1001, and keeps the last answer
        // id. A crossover between connections would leave the other id.
        threads.emplace_back([&, i] {
            for (int n = 0; n < 5; ++n) {
                const auto answers = Request({Status()}, 1000 + i);
                if (answers.size() == 1) got[i] = answers[0].transactionId;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(got, (std::vector<std::uint32_t>{1000, 1001}));
}

// ---- The program ------------------------------------------------------------------------

int RunDecode(const std::filesystem::path& file, std::string& output) {
    // Runs the simulator program with --decode on the file and gathers its standard output. It
    // returns the exit status, or -1 if the pipe could not be opened or the program did not exit
    // normally.
    const std::string command = std::string(QZSIM_PATH) + " --decode " + file.string();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) output += buf;
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimProgram, DecodeListsItemsAndViolations) {
    // The process id in the directory name keeps runs in parallel from writing to the same files.
    const auto dir = std::filesystem::temp_directory_path() / ("qzsim-decode-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Bytes bytes = AddNetworkFrameHeader(
        CommandPacket::Request(5, {Status(), Item(128, Bytes(8, 0))}).Serialize());
    auto write = [&](const char* name, const Bytes& b) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                          static_cast<std::streamsize>(b.size()));
        return dir / name;
    };
    std::string out;
    EXPECT_EQ(RunDecode(write("good.bin", bytes), out), 0);
    EXPECT_NE(out.find("item 22 length=8"), std::string::npos) << out;
    EXPECT_NE(out.find("item 128 length=8"), std::string::npos) << out;
    // Offset 8 + 2432 + 5 is past the frame header and the lead-in, at the start code. This is the
    // same 0x0D change as the mutation test, so the program must exit with 1 and name start-code.
    bytes[8 + 2432 + 5] = 0x0D;
    out.clear();
    EXPECT_EQ(RunDecode(write("bad.bin", bytes), out), 1);
    EXPECT_NE(out.find("violation start-code"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace QzBidi
