// The SNMP GET's response decoder: only a well-formed v2c response to this
// request, with this community, is taken.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/net.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A response to request id 0x1234 (community "public") binding 1.3.6.1.2 to
// the OCTET STRING "ok"; `patch` changes bytes before decoding.
Bytes Response() {
    return {0x30, 0x24,                                      // message
            0x02, 0x01, 0x01,                                // version 2c
            0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c',        // community
            0xA2, 0x17,                                      // response PDU
            0x02, 0x02, 0x12, 0x34,                          // request id
            0x02, 0x01, 0x00, 0x02, 0x01, 0x00,              // error status, index
            0x30, 0x0B, 0x30, 0x09,                          // bindings, binding
            0x06, 0x03, 0x2B, 0x06, 0x02,                    // 1.3.6.2
            0x04, 0x02, 'o', 'k'};                           // the value
}

TEST(SnmpResponse, DecodesTheBindingOfAMatchingResponse) {
    const auto response = qz::net::DecodeSnmpResponse(Response(), 0x1234, "public");
    ASSERT_TRUE(response);
    ASSERT_EQ(response->bindings.size(), 1u);
    EXPECT_EQ(response->bindings[0].oid, (std::vector<std::uint32_t>{1, 3, 6, 2}));
    EXPECT_EQ(response->bindings[0].value, (Bytes{0x04, 0x02, 'o', 'k'}));
}

TEST(SnmpResponse, IgnoresEverythingElse) {
    EXPECT_FALSE(qz::net::DecodeSnmpResponse(Response(), 0x1235, "public"));
    EXPECT_FALSE(qz::net::DecodeSnmpResponse(Response(), 0x1234, "secret"));
    const struct {
        std::size_t at;
        std::uint8_t value;
    } patches[] = {
        {4, 0x00},    // version 1
        {13, 0xA0},   // a GET, not a response
        {1, 0x25},    // the message claims more than the datagram holds
        {35, 0x05},   // the value claims more than its binding holds
        {31, 0x80},   // a sub-identifier that starts with a padding group
    };
    for (const auto& p : patches) {
        Bytes bytes = Response();
        bytes[p.at] = p.value;
        EXPECT_FALSE(qz::net::DecodeSnmpResponse(bytes, 0x1234, "public")) << p.at;
    }
    Bytes longer = Response();
    longer.push_back(0);
    EXPECT_FALSE(qz::net::DecodeSnmpResponse(longer, 0x1234, "public"));
    const Bytes whole = Response();
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(qz::net::DecodeSnmpResponse(cut, 0x1234, "public")) << n;
    }
}

TEST(SnmpGet, SilentAgentTimesOutAfterItsRetries) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    qz::net::SnmpOptions options;
    options.port = ntohs(addr.sin_port);
    options.retries = 2;
    const qz::net::SnmpResult result = qz::net::SnmpGet("127.0.0.1", "public", "1.3.6.1.2", options);
    EXPECT_EQ(result.status, qz::net::kSnmpTimeout);
    int datagrams = 0;
    std::uint8_t buffer[512];
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++datagrams;
    EXPECT_EQ(datagrams, 3);
    ::close(fd);
    EXPECT_EQ(qz::net::SnmpGet("127.0.0.1", "public", "1.3..6").status, qz::net::kSnmpOidInvalid);
    EXPECT_EQ(qz::net::SnmpGet("not an address", "public", "1.3.6").status, qz::net::kSnmpUndeliverable);
}

}  // namespace
