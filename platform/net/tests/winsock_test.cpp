/*
 * Tests the Windows-socket layer built over the system's descriptors. The fixture starts version
 * 2.0 before each test and checks that cleanup succeeds after it, so each fixture test leaves the
 * start-up count where it found it. Tests without the fixture check start-up counting and the
 * errno-to-code table directly. The others connect over loopback, either to a port found free by
 * binding and closing, or to a TcpSink that can greet with fixed bytes and records what each
 * connection sent. Each failure's code is read through WSAGetLastError straight after the failing
 * call.
 */
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform/net.h"
#include "platform_testing/tcp_sink.h"

namespace {

using namespace std::chrono_literals;

class Winsock : public ::testing::Test {
protected:
    // Asks for 2.0, which is below the highest version (2.2), so the granted version must equal
    // the request.
    void SetUp() override {
        win::WSADATA data;
        ASSERT_EQ(win::WSAStartup(win::MAKEWORD(2, 0), &data), 0);
        EXPECT_EQ(data.wVersion, win::MAKEWORD(2, 0));
    }
    // Matches the start-up in SetUp; it fails only if the count is already zero, that is, if a
    // test cleaned up more than it started.
    void TearDown() override { EXPECT_EQ(win::WSACleanup(), 0); }

    // The port is given in host order; htons and htonl produce the network order that sockaddr_in
    // needs.
    static sockaddr_in Loopback(std::uint16_t port) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return at;
    }

    // A loopback port nobody listens on.
    static std::uint16_t ClosedPort() {
        // Binding port 0 lets the kernel pick a free port; once the socket is closed nothing
        // listens there, so a connect to it is refused.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at = Loopback(0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t size = sizeof at;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
        ::close(fd);
        return ntohs(at.sin_port);
    }

    // Failures here are only EXPECTs, so the test carries on even if the returned socket is
    // invalid or unconnected.
    win::SOCKET Connected(std::uint16_t port) {
        win::SOCKET s = win::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_NE(s, win::INVALID_SOCKET);
        sockaddr_in at = Loopback(port);
        EXPECT_EQ(win::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << win::WSAGetLastError();
        return s;
    }
};

// Runs without the fixture, so the count starts at zero. MAKEWORD(0, 2) puts 0 in the low byte,
// which is the major version, so the request is refused and counts nothing; socket and cleanup
// then both report WSANOTINITIALISED.
TEST(WinsockStartup, IsCounted) {
    win::WSADATA data;
    EXPECT_EQ(win::WSAStartup(win::MAKEWORD(0, 2), &data), static_cast<int>(win::WSAVERNOTSUPPORTED));
    // Clears the code so that the check below shows it was socket that set it.
    win::SetLastError(0);
    EXPECT_EQ(win::socket(AF_INET, SOCK_STREAM, 0), win::INVALID_SOCKET);
    EXPECT_EQ(win::WSAGetLastError(), win::WSANOTINITIALISED);
    EXPECT_EQ(win::WSACleanup(), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSANOTINITIALISED);

    // Two start-ups: 3.0 is above the highest version and is granted 2.2, yet it is still counted.
    ASSERT_EQ(win::WSAStartup(win::MAKEWORD(2, 2), &data), 0);
    ASSERT_EQ(win::WSAStartup(win::MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, win::MAKEWORD(2, 2));
    EXPECT_EQ(win::WSACleanup(), 0);
    win::SOCKET s = win::socket(AF_INET, SOCK_STREAM, 0);  // one start-up still counted
    EXPECT_NE(s, win::INVALID_SOCKET);
    EXPECT_EQ(win::closesocket(s), 0);
    EXPECT_EQ(win::WSACleanup(), 0);
    // Both start-ups have been undone, so a third cleanup fails.
    EXPECT_EQ(win::WSACleanup(), win::SOCKET_ERROR);
}

// The expected values are the numeric Windows codes, for example 10061 for a refused connection.
// EPIPE shares ECONNRESET's code, and ENOSPC, which the table does not list, falls to the
// WSAEINVAL default (10022).
TEST(WinsockErrors, ErrnoMapping) {
    struct Case {
        int error;
        win::DWORD code;
    };
    for (Case c : {Case{ECONNREFUSED, 10061}, Case{ETIMEDOUT, 10060}, Case{ECONNRESET, 10054},
                   Case{EPIPE, 10054}, Case{EHOSTUNREACH, 10065}, Case{ENETUNREACH, 10051},
                   Case{EBADF, 10038}, Case{ENOSPC, 10022}})
        EXPECT_EQ(win::WsaErrorFromErrno(c.error), c.code) << c.error;
}

// Both the plain connect and ConnectWithin must leave WSAECONNREFUSED as the last error.
TEST_F(Winsock, RefusedConnect) {
    win::SOCKET s = win::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = Loopback(ClosedPort());
    EXPECT_EQ(win::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAECONNREFUSED);
    win::closesocket(s);

    s = win::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(qz::net::ConnectWithin(s, reinterpret_cast<sockaddr*>(&at), sizeof at, 10s), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAECONNREFUSED);
    win::closesocket(s);
}

// The sink greets with "hi"; the test expects both greeting bytes from a single recv into the
// 8-byte buffer.
TEST_F(Winsock, SendReachesPeerAndRecvSeesItsClose) {
    qz::testing::TcpSink sink;
    sink.SetGreeting({'h', 'i'});
    win::SOCKET s = win::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = Loopback(sink.port());
    ASSERT_EQ(qz::net::ConnectWithin(s, reinterpret_cast<sockaddr*>(&at), sizeof at, 10s), 0);
    EXPECT_EQ(win::send(s, "job bytes", 9, 0), 9);

    char buffer[8];
    EXPECT_EQ(win::recv(s, buffer, sizeof buffer, 0), 2);
    EXPECT_EQ(std::string(buffer, 2), "hi");
    EXPECT_EQ(win::closesocket(s), 0);
    ASSERT_TRUE(sink.WaitForClosed(1, 10s));
    auto connections = sink.connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(std::string(connections[0].data.begin(), connections[0].data.end()), "job bytes");
}

// The end of our sending lets a peer that reads to the end close; its
// words and its close still reach us.
TEST_F(Winsock, ShutdownOfSendingEndsOurDirectionOnly) {
    qz::testing::TcpSink sink;
    sink.SetGreeting({'h', 'i'});
    win::SOCKET s = Connected(sink.port());
    EXPECT_EQ(win::send(s, "job", 3, 0), 3);
    // 3 is none of SD_RECEIVE, SD_SEND or SD_BOTH, which shutdown uses as indexes 0 to 2.
    EXPECT_EQ(win::shutdown(s, 3), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAEINVAL);
    ASSERT_EQ(win::shutdown(s, win::SD_SEND), 0);
    // After SD_SEND, sending fails; send adds MSG_NOSIGNAL, so this returns an error instead of
    // raising a signal.
    EXPECT_EQ(win::send(s, "x", 1, 0), win::SOCKET_ERROR);
    ASSERT_TRUE(sink.WaitForClosed(1, 10s));
    char buffer[8];
    // Our receiving direction still works: first the greeting, then 0 for the peer's close.
    EXPECT_EQ(win::recv(s, buffer, sizeof buffer, 0), 2);
    EXPECT_EQ(win::recv(s, buffer, sizeof buffer, 0), 0);
    const auto connections = sink.connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(std::string(connections[0].data.begin(), connections[0].data.end()), "job");
    win::closesocket(s);
}

// select ignores its first argument, so 0 is passed.
TEST_F(Winsock, SelectOnSilentSocketTimesOut) {
    qz::testing::TcpSink sink;
    win::SOCKET s = Connected(sink.port());
    fd_set read;
    FD_ZERO(&read);
    FD_SET(s, &read);
    // 200 000 microseconds is 200 ms. The wait goes through ScaledWait, so only a lower bound on
    // the elapsed time is checked.
    timeval limit{0, 200'000};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(win::select(0, &read, nullptr, nullptr, &limit), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_FALSE(FD_ISSET(s, &read));

    // Writable at once; readable once the peer wrote.
    fd_set write;
    FD_ZERO(&write);
    FD_SET(s, &write);
    timeval none{0, 0};
    // A zero timeout polls once; a freshly connected socket has room to send, so one set bit is
    // counted.
    EXPECT_EQ(win::select(0, nullptr, &write, nullptr, &none), 1);
    EXPECT_TRUE(FD_ISSET(s, &write));
    win::closesocket(s);

    // With no socket in any set, select refuses with WSAEINVAL instead of sleeping.
    fd_set empty;
    FD_ZERO(&empty);
    EXPECT_EQ(win::select(0, &empty, nullptr, nullptr, &none), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAEINVAL);
}

// Uses a raw listener so the peer can be closed right after accept.
TEST_F(Winsock, SendToClosedPeerFailsWithoutSignal) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = Loopback(0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t size = sizeof at;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);
    win::SOCKET s = Connected(ntohs(at.sin_port));
    int peer = ::accept(listener, nullptr, nullptr);
    ::close(peer);
    ::close(listener);

    // The first send may still be taken by the kernel; a later one fails.
    std::string block(4096, 'x');
    // Sends up to 100 blocks until one fails. The closed peer answers with a reset, and send maps
    // both ECONNRESET and EPIPE to WSAECONNRESET; MSG_NOSIGNAL keeps EPIPE from killing the
    // process.
    int result = 0;
    for (int i = 0; i < 100 && result != win::SOCKET_ERROR; ++i)
        result = win::send(s, block.data(), static_cast<int>(block.size()), 0);
    EXPECT_EQ(result, win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAECONNRESET);
    win::closesocket(s);
}

// INVALID_SOCKET is refused before any system call, with WSAENOTSOCK.
TEST_F(Winsock, BadSocket) {
    char c = 0;
    EXPECT_EQ(win::send(win::INVALID_SOCKET, &c, 1, 0), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAENOTSOCK);
    EXPECT_EQ(win::closesocket(win::INVALID_SOCKET), win::SOCKET_ERROR);
}

}  // namespace
