// The network transport against the simulator's TCP port, with the echo
// and host tables of the socket layer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "bidi/error.h"
#include "bidi/exchange.h"
#include "bidi/network_transport.h"
#include "bidi/ports.h"
#include "bidi_testing/sim_fixture.h"
#include "joblang/joblang.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "platform_testing/net_fakes.h"
#include "platform_testing/temp_root.h"

namespace QzBidi {
namespace {

namespace admin = qz::spooler::admin;
using communications::win::Connection;
using communications::win::NetworkConnector;
using Bytes = std::vector<std::uint8_t>;

// The one command every request in this file carries: code 22 with an eight-byte zero payload and
// the third field set.
Command Status() { return Command{22, Bytes(8, 0), true}; }

// What a guarded call left behind: code 0 means no error was reported, and message is empty when
// the error tag held no text.
struct Outcome {
    std::int32_t code = 0;
    std::string message;
};

// Runs fn through GuardedCall, which reports a failure in the error tag instead of letting it
// escape. A null message pointer becomes "" so tests can compare messages as plain strings.
Outcome Capture(const std::function<void()>& fn) {
    qzbidi_error_tag error{};
    GuardedCall(&error, fn);
    return {error.code, error.message ? error.message : ""};
}

// Each test starts with a raw test driver and a queue NetQ whose TCP port points at the
// simulator's address, so every request reaches the simulator unless a test changes the echo, host
// or fault tables.
class NetworkTransportTest : public testing::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        admin::DriverEntry driver;
        driver.name = u"Test RAW";
        driver.dataFile = u"data.gpd";
        driver.renderPlugin = u"render.dll";
        driver.uiPlugin = u"ui.dll";
        ASSERT_EQ(admin::AddDriver(driver), 0u);
        Queue(u"NetQ", Utf8ToUtf16(address()));
    }
    void Queue(const std::u16string& name, const std::u16string& host) {
        ASSERT_EQ(admin::AddTcpPort(u"IP_" + name, host), 0u);
        ASSERT_EQ(admin::AddPrinter(name, u"Test RAW", u"IP_" + name), 0u);
    }
    // Builds a connector for the queue through the factory and exchanges one request with id
    // 0x13572468 carrying Status(). answers_ is assigned only when Exchange returns, so after a
    // failure it still holds the previous answers.
    Outcome RequestOutcome(const std::u16string& queue = u"NetQ") {
        return Capture([&] {
            const auto connector = communications::CreateConnector(queue);
            answers_ = Exchange(*connector, CommandPacket::Request(0x13572468, {Status()}));
        });
    }

    qz::testing::TempRoot root_;
    // Answers of the last request whose exchange returned.
    std::vector<CommandPacket> answers_;
};

TEST_F(NetworkTransportTest, ReachablePrinterAnswersOverOneConnection) {
    // Only addresses listed in the echo table answer a ping. Without this table, the request would
    // fail as offline, as FailuresBeforeTheAnswer shows.
    qz::testing::ScopedEchoTable echo({{address()}});
    EXPECT_EQ(RequestOutcome().code, 0);
    ASSERT_EQ(answers_.size(), 1u);
    // at(0) throws instead of reading past an empty item list.
    EXPECT_EQ(answers_[0].items.at(0).code, 48);
    const auto jobs = sim().Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].transport, "tcp");
    // The job arrived on the simulator's first connection, so the request used one connection
    // only.
    EXPECT_EQ(jobs[0].connection, 1u);
}

TEST_F(NetworkTransportTest, OnlyTheIPv4AddressIsPingedAndConnected) {
    // printer.test resolves to an IPv6 loopback address first and then the simulator's IPv4
    // address. Only the IPv4 address echoes, so success with one job shows that the IPv4 address
    // was the one pinged and connected.
    qz::testing::ScopedHostTable hosts({qz::net::HostEntry{"printer.test", {"::1", address()}}});
    qz::testing::ScopedEchoTable echo({{address()}});
    Queue(u"NamedQ", u"printer.test");
    EXPECT_EQ(RequestOutcome(u"NamedQ").code, 0);
    EXPECT_EQ(sim().Jobs().size(), 1u);
}

TEST_F(NetworkTransportTest, FailuresBeforeTheAnswer) {
    qz::ScopedTimeScale fast(0.01);  // 10 s reads and 100 ms echoes pass quickly
    // A name that resolves to no addresses at all.
    qz::testing::ScopedHostTable hosts({qz::net::HostEntry{"nowhere.test", {}}});
    Queue(u"NowhereQ", u"nowhere.test");
    Queue(u"SilentQ", u"127.0.0.3");  // echoes, nothing listens
    {
        // No address echoes, so NetQ is reported offline before any connection, and the simulator
        // records no job.
        qz::testing::ScopedEchoTable echo({});
        EXPECT_EQ(RequestOutcome().code, QZBIDI_ERROR_OFFLINE);
    }
    EXPECT_TRUE(sim().Jobs().empty());
    {
        // When the ICMP handle cannot be created, the result is also offline rather than a skipped
        // ping.
        qz::testing::ScopedIcmpCreateFails fails;
        EXPECT_EQ(RequestOutcome().code, QZBIDI_ERROR_OFFLINE);
    }
    qz::testing::ScopedEchoTable echo({{address()}, {"127.0.0.3"}});
    EXPECT_EQ(RequestOutcome(u"SilentQ").code, QZBIDI_ERROR_NOT_SUPPORTED);
    // An empty resolution is a communication error that carries the resolver's message.
    const Outcome unresolved = RequestOutcome(u"NowhereQ");
    EXPECT_EQ(unresolved.code, QZBIDI_ERROR_COMMUNICATION);
    EXPECT_EQ(unresolved.message, "Address::GetAddressInfo: name resolution is failed");

    // The printer takes the request and never answers: a read changed
    // nothing (a time-out).
    qzsim::Faults never;
    never.neverAnswer = true;
    sim().SetFaults(never);
    const Outcome silent = RequestOutcome();
    EXPECT_EQ(silent.code, QZBIDI_ERROR_TIMEOUT);
    // A time-out carries no message text.
    EXPECT_EQ(silent.message, "");
    qzsim::Faults closes;
    closes.closeWithoutReply = true;
    // A close without a reply is INVALID_RESPONSE, kept distinct from the time-out above.
    sim().SetFaults(closes);
    EXPECT_EQ(RequestOutcome().code, QZBIDI_ERROR_INVALID_RESPONSE);
}

// Start-ups are counted per process: a clean-up that finds none fails with
// WSANOTINITIALISED. True when none is left.
bool NoWinsockLeft() {
    // A successful clean-up means a start-up was still outstanding, and this call has just
    // released one of them. The check itself therefore changes the count.
    if (::win::WSACleanup() == 0) return false;
    return ::win::WSAGetLastError() == ::win::WSANOTINITIALISED;
}

TEST_F(NetworkTransportTest, EveryRequestCleansUpTheWinsockStartUpsItMade) {
    qz::ScopedTimeScale fast(0.01);
    qz::testing::ScopedHostTable hosts({qz::net::HostEntry{"nowhere.test", {}}});
    Queue(u"NowhereQ", u"nowhere.test");
    Queue(u"SilentQ", u"127.0.0.3");
    // Precondition: nothing from the fixture or earlier tests still holds a start-up. Otherwise
    // every later check would consume that leftover one instead.
    ASSERT_TRUE(NoWinsockLeft());
    {
        qz::testing::ScopedEchoTable echo({});
        EXPECT_EQ(RequestOutcome().code, QZBIDI_ERROR_OFFLINE);
        EXPECT_TRUE(NoWinsockLeft());
    }
    qz::testing::ScopedEchoTable echo({{address()}, {"127.0.0.3"}});
    EXPECT_EQ(RequestOutcome().code, 0);
    EXPECT_TRUE(NoWinsockLeft());
    EXPECT_EQ(RequestOutcome(u"SilentQ").code, QZBIDI_ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(NoWinsockLeft());
    EXPECT_EQ(RequestOutcome(u"NowhereQ").code, QZBIDI_ERROR_COMMUNICATION);
    EXPECT_TRUE(NoWinsockLeft());

    // An open connection keeps its own start-up: sockets can be made while it
    // lives, and not after.
    {
        Connection connection(Utf8ToUtf16(address()), joblang::kBidiTcpPort);
        // A socket can only be made while a start-up is active, so success here shows that the
        // live Connection holds one.
        const ::win::SOCKET s = ::win::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_NE(s, ::win::INVALID_SOCKET);
        ::win::closesocket(s);
    }
    // The Connection's destructor released its start-up at the end of the block.
    EXPECT_TRUE(NoWinsockLeft());
}

// A network connector reports the Network kind and a read buffer size of 0. Asking it for a USB
// stream throws std::logic_error with this exact text.
TEST(NetworkConnector, KindBufferAndUsbRefusal) {
    NetworkConnector connector(u"127.0.0.1");
    EXPECT_EQ(connector.GetProtocolType(), communications::ProtocolType::Network);
    EXPECT_EQ(connector.GetReadBufferSize(), 0u);
    try {
        connector.OpenUsbStream();
        // Reached only if OpenUsbStream returned normally.
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "attempted to open USB for network printer");
    }
}

// A loopback listener on a free port.
struct Listener {
    // The address is zeroed, so port 0 lets the system choose a free port. getsockname then reads
    // the chosen port back into addr. A backlog of 1 suffices because each test accepts one
    // connection at a time.
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(fd, 1), 0);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
        port = ntohs(addr.sin_port);
    }
    // Closes only the listening socket. Accepted sockets are closed by their users.
    ~Listener() { ::close(fd); }
    int fd = -1;
    std::uint16_t port = 0;
};

TEST(NetworkConnection, LargeRequestArrivesWholeAndAClosedPeerIsAnError) {
    // Raw buffers and memcpy: element-wise vector loops over 64 MiB are slow
    // in unoptimised builds.
    constexpr std::size_t kSize = std::size_t{64} << 20;
    const std::unique_ptr<std::uint8_t[]> big(new std::uint8_t[kSize]);
    // Each 4 KiB page is filled with its page number, truncated to a byte: bytes 4096..8191 are 1,
    // and page 256 wraps back to 0. A lost, repeated or misplaced page then fails the memcmp
    // below.
    for (std::size_t i = 0; i < kSize; i += 4096) std::memset(&big[i], static_cast<int>(i >> 12), 4096);
    const std::unique_ptr<std::uint8_t[]> received(new std::uint8_t[kSize]);
    // Both count and overflow are written only by the peer thread and read only after join, so
    // they need no locking.
    std::size_t count = 0;
    bool overflow = false;
    Listener listener;
    // A peer that reads in small pieces, so the sender's buffer fills up and
    // sends come back short.
    std::thread peer([&] {
        // Blocks until the Connection below connects.
        const int fd = ::accept(listener.fd, nullptr, nullptr);
        std::uint8_t piece[16 * 1024];
        for (;;) {
            const ssize_t got = ::recv(fd, piece, sizeof piece, 0);
            // 0 comes at the orderly close after the Connection is destroyed, a negative value on
            // error. Either one ends the loop.
            if (got <= 0) break;
            // Stops before writing past received if more bytes arrive than were sent.
            if (count + static_cast<std::size_t>(got) > kSize) {
                overflow = true;
                break;
            }
            std::memcpy(&received[count], piece, static_cast<std::size_t>(got));
            count += static_cast<std::size_t>(got);
        }
        ::close(fd);
    });
    {
        // The scope destroys the Connection after Send, closing it so the peer's recv returns 0.
        // Without that, join would wait forever.
        Connection connection(u"127.0.0.1", listener.port);
        connection.Send(big.get(), kSize);
    }
    peer.join();
    EXPECT_FALSE(overflow);
    ASSERT_EQ(count, kSize);
    EXPECT_EQ(std::memcmp(received.get(), big.get(), kSize), 0);

    // A peer that accepts and closes at once: the send fails, without SIGPIPE.
    Connection connection(u"127.0.0.1", listener.port);
    ::close(::accept(listener.fd, nullptr, nullptr));
    const Outcome outcome = Capture([&] {
        // Up to 64 sends of 1 MiB. The first ones can still be buffered by the kernel before the
        // peer's close is noticed, so a single send may not fail. The loop ends at the first
        // throw.
        for (int i = 0; i < 64; ++i) connection.Send(big.get(), 1 << 20);
    });
    EXPECT_EQ(outcome.code, QZBIDI_ERROR_COMMUNICATION);
    // The error message names the failing method.
    EXPECT_EQ(outcome.message, "Connection::Send");
}

TEST(NetworkPing, LoopbackAnswersARealEcho) {
    const ::win::HANDLE icmp = ::win::IcmpCreateFile();
    // Creating an ICMP handle can fail where raw ICMP is not allowed. The test is then skipped,
    // and the probe handle is closed before PingHost opens its own.
    if (icmp == ::win::INVALID_HANDLE_VALUE) GTEST_SKIP() << "no ICMP socket may be opened here";
    ::win::IcmpCloseHandle(icmp);
    EXPECT_TRUE(communications::win::PingHost(u"127.0.0.1"));
}

}  // namespace
}  // namespace QzBidi
