/*
 * Tests the ICMP echo functions. The first test pings the real loopback when the machine permits
 * ICMP sockets. The other tests use the test fakes, an echo table and a forced create failure, to
 * check answers, silence past the time-out, a reply buffer that is too small and use of a closed
 * handle. Each test opens a handle with IcmpCreateFile, sends with IcmpSendEcho and closes with
 * IcmpCloseHandle.
 */
#include <arpa/inet.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform/net.h"
#include "platform_testing/net_fakes.h"

namespace {

using namespace std::chrono_literals;

// Returns the address in network byte order, the form IPAddr and the reply's Address field hold.
win::IPAddr Address(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// The fixed reply followed by spare bytes, so the echoed data has room after the struct; the
// 4-byte payload used below fits in the 16 bytes.
struct Reply {
    win::ICMP_ECHO_REPLY echo;
    std::uint8_t room[16];
};

TEST(Icmp, LoopbackAnswers) {
    win::HANDLE icmp = win::IcmpCreateFile();
    // Without permission for ICMP sockets, creation fails with ERROR_ACCESS_DENIED and the test is
    // skipped instead of failing.
    if (icmp == win::INVALID_HANDLE_VALUE) {
        EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
        GTEST_SKIP() << "this machine allows neither datagram nor raw ICMP sockets";
    }
    Reply reply{};
    // No data and a 40-byte buffer, as the enumeration sends its pings.
    ASSERT_EQ(win::IcmpSendEcho(icmp, Address("127.0.0.1"), nullptr, 0, nullptr, &reply.echo,
                                sizeof(win::ICMP_ECHO_REPLY), 1000),
              1u)
        << win::GetLastError();
    EXPECT_EQ(reply.echo.Status, win::IP_SUCCESS);
    EXPECT_EQ(reply.echo.Address, Address("127.0.0.1"));
    EXPECT_EQ(reply.echo.DataSize, 0);

    const char data[] = "abcd";
    // Here the size passed counts the spare room as well, so the four echoed bytes fit and come
    // back in Data.
    ASSERT_EQ(win::IcmpSendEcho(icmp, Address("127.0.0.1"), data, 4, nullptr, &reply, sizeof reply, 1000), 1u);
    EXPECT_EQ(reply.echo.DataSize, 4);
    EXPECT_EQ(std::memcmp(reply.echo.Data, "abcd", 4), 0);
    EXPECT_EQ(win::IcmpCloseHandle(icmp), 1);
}

TEST(Icmp, TableAnswersAndSilence) {
    qz::testing::ScopedEchoTable table({{"127.0.0.7", 0ms}, {"127.0.0.8", 500ms}});
    win::HANDLE icmp = win::IcmpCreateFile();
    ASSERT_NE(icmp, win::INVALID_HANDLE_VALUE);
    win::ICMP_ECHO_REPLY reply{};
    EXPECT_EQ(win::IcmpSendEcho(icmp, Address("127.0.0.7"), nullptr, 0, nullptr, &reply, sizeof reply, 100), 1u);
    EXPECT_EQ(reply.Status, win::IP_SUCCESS);
    EXPECT_EQ(reply.Address, Address("127.0.0.7"));

    // Not listed, and listed but slower than the time-out.
    for (const char* silent : {"127.0.0.9", "127.0.0.8"}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(win::IcmpSendEcho(icmp, Address(silent), nullptr, 0, nullptr, &reply, sizeof reply, 100), 0u);
        EXPECT_EQ(win::GetLastError(), win::IP_REQ_TIMED_OUT);
        // A silent address makes the call wait out the whole time-out, not return early.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    }
    EXPECT_EQ(win::IcmpCloseHandle(icmp), 1);
}

TEST(Icmp, Failures) {
    {
        qz::testing::ScopedIcmpCreateFails fails;
        EXPECT_EQ(win::IcmpCreateFile(), win::INVALID_HANDLE_VALUE);
        EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    }
    qz::testing::ScopedEchoTable table({{"127.0.0.1", 0ms}});
    win::HANDLE icmp = win::IcmpCreateFile();
    ASSERT_NE(icmp, win::INVALID_HANDLE_VALUE);
    // Three bytes past the struct cannot hold four echoed bytes, so the call fails with
    // ERROR_INSUFFICIENT_BUFFER instead of truncating.
    std::uint8_t small[sizeof(win::ICMP_ECHO_REPLY) + 3];
    const char data[] = "abcd";
    EXPECT_EQ(win::IcmpSendEcho(icmp, Address("127.0.0.1"), data, 4, nullptr, small, sizeof small, 100), 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(win::IcmpCloseHandle(icmp), 1);

    win::ICMP_ECHO_REPLY reply{};
    // After IcmpCloseHandle the same handle is refused with ERROR_INVALID_HANDLE, and closing it
    // again returns 0.
    EXPECT_EQ(win::IcmpSendEcho(icmp, Address("127.0.0.1"), nullptr, 0, nullptr, &reply, sizeof reply, 100), 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
    EXPECT_EQ(win::IcmpCloseHandle(icmp), 0);
}

}  // namespace
