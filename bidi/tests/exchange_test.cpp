#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bidi/error.h"
#include "bidi/exchange.h"
#include "bidi/limits.h"
#include "bidi/streambuf.h"
#include "bidi_testing/scripted_connector.h"

namespace QzBidi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ScriptedConnector;
using communications::TimeoutException;
using communications::UsbPortBusyException;

constexpr std::uint32_t kId = 0x01020304;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Zeros(std::size_t n) { return Bytes(n, 0); }
Bytes Be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
Bytes Start(std::uint32_t id) { return Bytes{0x1B, 0x7C, 0x31, 0x30, 0x40, 0x0C, 0x43, 0} + Be32(id) + Zeros(20); }
Bytes End(std::uint32_t id) { return Bytes{0x1B, 0x7C, 0x31, 0x30, 0x24, 0, 0, 0} + Be32(id) + Zeros(4); }
Bytes Sharp(std::uint16_t code, const Bytes& data) {
    return Bytes{0x23, 0x23, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)} +
           Be32(static_cast<std::uint32_t>(data.size())) + data;
}
Bytes Job(std::uint32_t id, const std::vector<std::pair<std::uint16_t, Bytes>>& items) {
    Bytes out = Start(id);
    for (const auto& [code, data] : items) out = out + Sharp(code, data);
    return out + End(id);
}
Bytes Frame(const Bytes& payload, std::uint8_t reserved = 0) {
    return Bytes{0x40, 0x40, reserved, reserved} + Be32(static_cast<std::uint32_t>(payload.size())) + payload;
}

const Bytes kStatusAnswer = Zeros(16);
const Bytes kAnswer = Job(kId, {{48, kStatusAnswer}, {80, Bytes(16, 0x11)}});

CommandPacket StatusAndClock() {
    return CommandPacket::Request(
        kId, {Command{0x16, Zeros(8), true}, Command{0x80, {0x2E, 0x15, 0x56, 0xC0, 0, 0, 0, 0}, true}});
}

// The code and detail an exchange fails with, as the C boundary reports it.
qzbidi_error_tag Outcome(ScriptedConnector& connector, const CommandPacket& request = StatusAndClock()) {
    qzbidi_error_tag error{};
    GuardedCall(&error, [&] { Exchange(connector, request); });
    return error;
}

TEST(BidiExchange, UsbCallOrderAndTheStreamIsGoneBeforeReturn) {
    ScriptedConnector connector;
    connector.Reply(kAnswer, 100);
    const auto answers = Exchange(connector, StatusAndClock());
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].items.size(), 2u);
    EXPECT_EQ(answers[0].items[1].code, 80);
    const auto& s = connector.state();
    const std::vector<std::string> head = {"IsConnected", "GetProtocolType", "OpenUsbStream", "Write",
                                           "GetReadBufferSize", "Read"};
    ASSERT_GE(s.calls.size(), head.size() + 1);
    EXPECT_EQ(std::vector<std::string>(s.calls.begin(), s.calls.begin() + 6), head);
    EXPECT_EQ(s.calls.back(), "~Stream");
    ASSERT_EQ(s.written.size(), 1u);
    EXPECT_EQ(s.written[0], StatusAndClock().Serialize());
}

TEST(BidiExchange, StreamIsReleasedOnFailureToo) {
    ScriptedConnector connector;
    connector.Reply(Job(kId, {{48, kStatusAnswer}}));
    connector.ReplyEmpty(true);
    EXPECT_EQ(Outcome(connector).code, 1006);
    EXPECT_EQ(connector.state().calls.back(), "~Stream");
}

TEST(BidiExchange, ReadRangesFollowTheTransport) {
    const struct {
        int protocol;
        std::size_t bufferSize;
        std::size_t range;
    } cases[] = {{0, 0, 512}, {0, 64, 64}, {1, 0, 1'048'576}, {1, 64, 1'048'576}};
    for (const auto& c : cases) {
        ScriptedConnector connector;
        connector.state().protocolType = c.protocol;
        connector.state().readBufferSize = c.bufferSize;
        connector.Reply(c.protocol == 1 ? Frame(kAnswer) : kAnswer, 50);
        Exchange(connector, StatusAndClock());
        ASSERT_FALSE(connector.state().readRanges.empty());
        for (std::size_t r : connector.state().readRanges) EXPECT_EQ(r, c.range) << c.protocol;
    }
}

TEST(BidiExchange, FailuresBeforeAnyAnswer) {
    {
        ScriptedConnector connector;
        connector.state().reachable = false;
        EXPECT_EQ(Outcome(connector).code, 1003);
        EXPECT_EQ(connector.state().calls, std::vector<std::string>{"IsConnected"});
    }
    {
        ScriptedConnector connector;
        connector.state().protocolType = 2;
        const auto error = Outcome(connector);
        EXPECT_EQ(error.code, -1);
        EXPECT_STREQ(error.message, "Unexpected exception was thrown");
        EXPECT_THROW(Exchange(connector, StatusAndClock()), std::domain_error);
    }
    for (int protocol : {0, 1}) {
        ScriptedConnector connector;
        connector.state().protocolType = protocol;
        connector.state().writeResult = false;
        const auto error = Outcome(connector);
        EXPECT_EQ(error.code, 1011);
        EXPECT_EQ(error.message, nullptr);
        EXPECT_TRUE(connector.state().readRanges.empty());
    }
    {
        ScriptedConnector connector;
        connector.state().openError = std::make_exception_ptr(UsbPortBusyException());
        const auto error = Outcome(connector);
        EXPECT_EQ(error.code, 1009);
        EXPECT_EQ(error.message, nullptr);
    }
}

// A time-out tells whether the printer may have carried out a request that
// can change it: over TCP only once the request has gone out whole (a send
// that stalls leaves the frame short, and the printer takes no short frame);
// over USB from the request job's write on, since the spooler may hand the
// job over whole before the write's wait gives up. A request that only reads
// changed nothing however far it went: 1005 every time.
TEST(BidiExchange, TimeOutsSayWhetherThePrinterMayHaveTheRequest) {
    const auto timeout = [](const char* text) { return std::make_exception_ptr(TimeoutException(text)); };
    // The status and the host name: reads only.
    const CommandPacket read =
        CommandPacket::Request(kId, {Command{0x16, Zeros(8), true}, Command{75, Zeros(8), true}});
    const struct {
        const char* name;
        int protocol;
        std::exception_ptr writeError;  // else the first read throws `readError`
        std::exception_ptr readError;
        std::int32_t write;  // the code for the clock setting
        std::int32_t read;   // for the read
    } cases[] = {
        {"usb write's job not completed", 0, timeout("Timeout: job was not completed"), nullptr, 1012, 1005},
        {"usb read", 0, nullptr, timeout("no progress"), 1012, 1005},
        {"tcp send", 1, timeout("network timeout"), nullptr, 1005, 1005},
        {"tcp receive", 1, nullptr, timeout("network timeout"), 1012, 1005},
    };
    for (const auto& c : cases) {
        for (const bool writes : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (writes ? ", clock setting" : ", read"));
            ScriptedConnector connector;
            connector.state().protocolType = c.protocol;
            connector.state().writeError = c.writeError;
            if (c.readError) connector.ReplyThrow(c.readError);
            const auto error = Outcome(connector, writes ? StatusAndClock() : read);
            EXPECT_EQ(error.code, writes ? c.write : c.read);
            EXPECT_EQ(error.message, nullptr);
            EXPECT_EQ(connector.state().calls.back(), "~Stream");
        }
    }
}

TEST(BidiExchange, NoReplyExpectedReturnsAtOnceWithoutReading) {
    for (int protocol : {0, 1}) {
        ScriptedConnector connector;
        connector.state().protocolType = protocol;
        auto request = StatusAndClock();
        for (Command& item : request.items) item.replyExpected = false;
        EXPECT_TRUE(Exchange(connector, request).empty());
        EXPECT_TRUE(connector.state().readRanges.empty());
        EXPECT_EQ(connector.state().calls.back(), "~Stream");
    }
}

TEST(BidiExchange, UsbAnswersAcrossJobs) {
    {  // another id first: dropped, not counted
        ScriptedConnector connector;
        connector.Reply(Job(kId + 1, {{48, kStatusAnswer}, {80, Zeros(16)}}) + Zeros(10) + kAnswer);
        const auto answers = Exchange(connector, StatusAndClock());
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].transactionId, kId);
    }
    {  // two answers in two jobs: returns after the second, no further read
        ScriptedConnector connector;
        connector.Reply(Job(kId, {{48, kStatusAnswer}}));
        connector.Reply(Job(kId, {{80, Zeros(16)}}));
        EXPECT_EQ(Exchange(connector, StatusAndClock()).size(), 2u);
        EXPECT_TRUE(connector.state().script.empty());
        EXPECT_EQ(connector.state().readRanges.size(), 2u);
    }
}

TEST(BidiExchange, TransportFailuresWhileReading) {
    const struct {
        const char* name;
        int protocol;
        std::exception_ptr error;
        std::int32_t code;
        const char* detail;
    } cases[] = {
        {"usb read time-out", 0,
         std::make_exception_ptr(Error::Timeout("UsbPort::Read: timed out while reading from USB port")), 1012,
         "UsbPort::Read: timed out while reading from USB port"},
        {"usb read failure", 0, std::make_exception_ptr(Error::Io()), 1010, "UsbPort::Read"},
        {"tcp time-out", 1, std::make_exception_ptr(TimeoutException("network timeout")), 1012, nullptr},
        {"tcp receive failure", 1, std::make_exception_ptr(std::runtime_error("Connection::Recieve")), -1,
         "Unexpected exception was thrown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConnector connector;
        connector.state().protocolType = c.protocol;
        connector.ReplyThrow(c.error);
        const auto error = Outcome(connector);
        EXPECT_EQ(error.code, c.code);
        if (c.detail == nullptr) {
            EXPECT_EQ(error.message, nullptr);
        } else {
            EXPECT_STREQ(error.message, c.detail);
        }
        EXPECT_EQ(connector.state().calls.back(), "~Stream");
    }
}

TEST(BidiExchange, EndOfInputIsAnInvalidResponse) {
    // A 0-byte read with the flag set, or one without the flag, ends the input.
    for (bool received : {true, false}) {
        ScriptedConnector connector;
        connector.Reply(Job(kId, {{48, kStatusAnswer}}));
        connector.ReplyEmpty(received);
        EXPECT_EQ(Outcome(connector).code, 1006);
    }
}

TEST(BidiExchange, TcpFrames) {
    const Bytes job2 = Job(kId, {{80, Zeros(16)}});
    const struct {
        const char* name;
        Bytes reply;
        std::size_t jobs;  // 0: fails with 1006
    } cases[] = {
        {"two jobs and zeros in one frame", Frame(Job(kId, {{48, kStatusAnswer}}) + job2 + Zeros(2048)), 2},
        {"zero-length frame first", Frame({}) + Frame(kAnswer), 1},
        {"bytes before @@", Bytes{'x', '@', 'y'} + Frame(kAnswer), 1},
        {"non-zero frame bytes 2-3", Frame(kAnswer, 0x7F), 1},
        {"frame = job, garbage", Frame(kAnswer + Bytes{'g', 'a', 'r', 'b'}), 1},
        {"other id first", Frame(Job(kId + 1, {{48, kStatusAnswer}, {80, Zeros(16)}})) + Frame(kAnswer), 1},
        {"frame cut short", Bytes{0x40, 0x40, 0, 0} + Be32(static_cast<std::uint32_t>(kAnswer.size() + 1)) + kAnswer,
         0},
        {"frame length 0xFFFFFFF0", Bytes{0x40, 0x40, 0, 0, 0xFF, 0xFF, 0xFF, 0xF0} + Zeros(100), 0},
        {"item length 0xFFFFFFFF",
         Frame(Start(kId) + Bytes{0x23, 0x23, 0, 48, 0xFF, 0xFF, 0xFF, 0xFF} + Zeros(100) + End(kId)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConnector connector;
        connector.state().protocolType = 1;
        connector.Reply(c.reply, 333);
        connector.ReplyEmpty(true);
        if (c.jobs == 0) {
            EXPECT_EQ(Outcome(connector).code, 1006);
            continue;
        }
        const auto answers = Exchange(connector, StatusAndClock());
        EXPECT_EQ(answers.size(), c.jobs);
        EXPECT_EQ(connector.state().openedPort, 48000);
        EXPECT_EQ(connector.state().written[0], AddNetworkFrameHeader(StatusAndClock().Serialize()));
    }
}

// A length beyond the protocol's largest answer is refused on the claim: the
// read after it, which would time out, is never made. Up to the largest, the
// answer is taken.
TEST(BidiExchange, ClaimsBeyondTheLargestAnswerAreRefusedBeforeTheirBytes) {
    const auto be32 = [](std::size_t v) { return Be32(static_cast<std::uint32_t>(v)); };
    const Bytes claimHead = Bytes{0x23, 0x23, 0, 80};
    const Bytes largestItem = Job(kId, {{48, kStatusAnswer}, {80, Zeros(kMaxReplyItemLength)}});
    Bytes fiveLargest = Start(kId);
    for (int i = 0; i < 5; ++i) fiveLargest = fiveLargest + Sharp(80, Zeros(kMaxReplyItemLength));
    const struct {
        const char* name;
        int protocol;
        Bytes reply;  // then a read that times out
        std::int32_t code;
    } cases[] = {
        {"usb: item of the largest length", 0, largestItem, 0},
        {"usb: item one byte longer", 0, Start(kId) + claimHead + be32(kMaxReplyItemLength + 1), 1006},
        {"usb: item of 0xFFFFFFF0", 0, Start(kId) + claimHead + Be32(0xFFFFFFF0), 1006},
        {"usb: items of one job past the largest answer", 0, fiveLargest, 1006},
        {"tcp: frame of the largest length", 1,
         Frame(largestItem + Zeros(kMaxReplyLength - largestItem.size())), 0},
        {"tcp: frame one byte longer", 1, Bytes{0x40, 0x40, 0, 0} + be32(kMaxReplyLength + 1), 1006},
        {"tcp: frame of 0xFFFFFFF0", 1, Bytes{0x40, 0x40, 0, 0} + Be32(0xFFFFFFF0), 1006},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConnector connector;
        connector.state().protocolType = c.protocol;
        connector.Reply(c.reply, 64 * 1024);
        connector.ReplyThrow(std::make_exception_ptr(TimeoutException("network timeout")));
        EXPECT_EQ(Outcome(connector).code, c.code);
    }
    // The log's road reads items one by one: the same claim, the same refusal.
    for (int protocol : {0, 1}) {
        ScriptedConnector connector;
        connector.state().protocolType = protocol;
        const Bytes job = Start(kId) + claimHead + be32(kMaxReplyItemLength + 1);
        connector.Reply(protocol == 1 ? Bytes{0x40, 0x40, 0, 0} + Be32(0xFFFFFFF0) + job : job);
        connector.ReplyThrow(std::make_exception_ptr(TimeoutException("network timeout")));
        qzbidi_error_tag error{};
        GuardedCall(&error, [&] { ExchangeEach(connector, StatusAndClock(), [](const Command&) {}); });
        EXPECT_EQ(error.code, 1006) << protocol;
    }
}

TEST(BidiExchangeEach, HandsOverItemsAsTheyAreRead) {
    for (int protocol : {0, 1}) {
        SCOPED_TRACE(protocol);
        ScriptedConnector connector;
        connector.state().protocolType = protocol;
        const Bytes other = Job(kId + 1, {{6, Zeros(20)}});
        const Bytes answer = Job(kId, {{48, kStatusAnswer}, {80, Bytes(16, 2)}});
        connector.Reply(protocol == 1 ? Frame(other) + Frame(answer) : other + answer, 7);
        std::vector<std::uint16_t> seen;
        ExchangeEach(connector, StatusAndClock(), [&](const Command& item) { seen.push_back(item.code); });
        EXPECT_EQ(seen, (std::vector<std::uint16_t>{48, 80}));
    }
}

// TCP exchanges share one receive buffer per thread, one after another; an
// exchange run from an item handler reads into a buffer of its own, so the
// answer that is still being read is left intact.
TEST(BidiExchangeEach, TcpExchangeInsideAHandler) {
    // A TCP answer whose clock item is 16 bytes of `fill`.
    const auto serve = [](ScriptedConnector& connector, std::uint8_t fill) {
        connector.state().protocolType = 1;
        connector.Reply(Frame(Job(kId, {{48, kStatusAnswer}, {80, Bytes(16, fill)}})));
    };
    const auto clockOf = [](ScriptedConnector& connector) {
        const auto answers = Exchange(connector, StatusAndClock());
        return answers.size() == 1 && answers[0].items.size() == 2 ? answers[0].items[1].data : Bytes{};
    };
    ScriptedConnector outer;
    serve(outer, 0x22);
    std::vector<Command> seen;
    ExchangeEach(outer, StatusAndClock(), [&](const Command& item) {
        seen.push_back(item);
        if (item.code != 48) return;
        ScriptedConnector inner;
        serve(inner, 0x33);
        EXPECT_EQ(clockOf(inner), Bytes(16, 0x33));
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].data, Bytes(16, 0x22));

    ScriptedConnector next;
    serve(next, 0x44);
    EXPECT_EQ(clockOf(next), Bytes(16, 0x44));
}

TEST(BidiExchangeEach, BrokenJobDeliversItsItemsThenFails) {
    for (int protocol : {0, 1}) {
        ScriptedConnector connector;
        connector.state().protocolType = protocol;
        auto request = StatusAndClock();
        request.items.push_back(Command{0x23, Zeros(8), true});
        const Bytes broken = Start(kId) + Sharp(6, Zeros(4)) + Sharp(6, Zeros(4)) + Bytes{0x41};
        connector.Reply(protocol == 1 ? Frame(broken) : broken);
        connector.ReplyEmpty(true);
        int calls = 0;
        qzbidi_error_tag error{};
        GuardedCall(&error, [&] { ExchangeEach(connector, request, [&](const Command&) { ++calls; }); });
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(error.code, 1006);
    }
}

TEST(BidiStreamBuf, ZeroBytesOrAClearFlagEndTheInput) {
    ScriptedConnector connector;
    connector.Reply({1, 2, 3});
    connector.ReplyEmpty(true);
    auto stream = connector.OpenUsbStream();
    BasicInputStream<char> in(*stream, 8);
    std::string got;
    char c;
    while (in.get(c)) got.push_back(c);
    EXPECT_EQ(got, std::string("\x01\x02\x03"));
    EXPECT_TRUE(in.eof());

    // A read that reports 5 bytes without the received flag is an end too.
    ScriptedConnector second;
    testing::ReadStep step = testing::ReadStep::Bytes({1, 2, 3, 4, 5});
    step.received = false;
    second.state().script.push_back(step);
    auto s2 = second.OpenUsbStream();
    BasicInputStream<char> in2(*s2, 8);
    EXPECT_EQ(in2.get(), std::char_traits<char>::eof());
}

TEST(BidiStreamBuf, ReadFailuresReachTheCallerUnchanged) {
    ScriptedConnector connector;
    connector.ReplyThrow(std::make_exception_ptr(TimeoutException("network timeout")));
    auto stream = connector.OpenUsbStream();
    BasicInputStream<char> in(*stream, 8);
    EXPECT_THROW(in.get(), TimeoutException);
}

}  // namespace
}  // namespace QzBidi
