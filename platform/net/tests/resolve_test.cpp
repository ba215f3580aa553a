/*
 * Tests GetAddrInfoW and FreeAddrInfoW. Host-table tests, set up through ScopedHostTable, check
 * that the table keeps its order, matches names case-insensitively, drops addresses of a family
 * not asked for and applies the port and socket type from the hints. Another test checks that the
 * system resolver lists each address once. The rest check the error codes for missing arguments
 * and for calls after WSACleanup. The fixture starts Winsock before each test and cleans it up
 * after.
 */
#include <arpa/inet.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net.h"
#include "platform_testing/net_fakes.h"

namespace {

// Any family other than AF_INET is formatted as IPv6.
std::string Text(const win::ADDRINFOW* ai) {
    char text[INET6_ADDRSTRLEN] = {};
    if (ai->ai_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr, text, sizeof text);
    else
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(ai->ai_addr)->sin6_addr, text, sizeof text);
    return text;
}

class Resolve : public ::testing::Test {
protected:
    void SetUp() override {
        win::WSADATA data;
        ASSERT_EQ(win::WSAStartup(win::MAKEWORD(2, 0), &data), 0);
    }
    void TearDown() override { win::WSACleanup(); }

    // Resolves and lists the address texts; the error code when it fails.
    static std::vector<std::string> Lookup(const char16_t* node, const char16_t* service,
                                           const win::ADDRINFOW* hints, int* error = nullptr) {
        win::ADDRINFOW* list = nullptr;
        int result = win::GetAddrInfoW(node, service, hints, &list);
        if (error) *error = result;
        std::vector<std::string> texts;
        for (auto* ai = list; ai; ai = ai->ai_next) texts.push_back(Text(ai));
        win::FreeAddrInfoW(list);
        return texts;
    }
};

TEST_F(Resolve, TableKeepsItsOrder) {
    qz::testing::ScopedHostTable table(std::vector<qz::net::HostEntry>{{"printer.test", {"::1", "127.0.0.5"}}});
    // An empty service and a null service behave alike, and a mixed-case name still finds the
    // entry.
    EXPECT_EQ(Lookup(u"printer.test", u"", nullptr), (std::vector<std::string>{"::1", "127.0.0.5"}));
    EXPECT_EQ(Lookup(u"PRINTER.Test", nullptr, nullptr), (std::vector<std::string>{"::1", "127.0.0.5"}));

    win::ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    win::ADDRINFOW* list = nullptr;
    // AF_INET drops "::1", leaving one entry that carries the port and the SOCK_STREAM type from
    // the hints.
    ASSERT_EQ(win::GetAddrInfoW(u"printer.test", u"48000", &hints, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ai_next, nullptr);
    EXPECT_EQ(Text(list), "127.0.0.5");
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_port), 48000);
    EXPECT_EQ(list->ai_socktype, SOCK_STREAM);
    win::FreeAddrInfoW(list);
}

TEST_F(Resolve, TableAddressOfAnotherFamily) {
    qz::testing::ScopedHostTable table(std::vector<qz::net::HostEntry>{{"six.test", {"::1"}}});
    win::ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    int error = 0;
    EXPECT_TRUE(Lookup(u"six.test", nullptr, &hints, &error).empty());
    EXPECT_EQ(static_cast<win::DWORD>(error), win::WSANO_DATA);
    EXPECT_EQ(win::WSAGetLastError(), win::WSANO_DATA);
}

TEST_F(Resolve, SystemResolverListsEachAddressOnce) {
    auto localhost = Lookup(u"localhost", u"", nullptr);
    EXPECT_NE(std::find(localhost.begin(), localhost.end(), "127.0.0.1"), localhost.end());
    std::vector<std::string> unique = localhost;
    std::sort(unique.begin(), unique.end());
    // std::unique returning end on the sorted copy means no address repeats, despite the system's
    // entries per socket type.
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());

    // A numeric host not in the table goes to the system resolver and comes back as itself.
    EXPECT_EQ(Lookup(u"127.0.0.9", nullptr, nullptr), (std::vector<std::string>{"127.0.0.9"}));
}

TEST_F(Resolve, Failures) {
    int error = 0;
    // Both node and service missing gives WSAHOST_NOT_FOUND.
    Lookup(nullptr, nullptr, nullptr, &error);
    EXPECT_EQ(static_cast<win::DWORD>(error), win::WSAHOST_NOT_FOUND);
    EXPECT_EQ(win::GetAddrInfoW(u"localhost", nullptr, nullptr, nullptr), static_cast<int>(win::WSAEINVAL));

    // After WSACleanup lookups fail with WSANOTINITIALISED. Winsock is started again so TearDown's
    // WSACleanup has a start to pair with.
    win::WSACleanup();
    Lookup(u"127.0.0.1", nullptr, nullptr, &error);
    EXPECT_EQ(static_cast<win::DWORD>(error), win::WSANOTINITIALISED);
    win::WSADATA data;
    win::WSAStartup(win::MAKEWORD(2, 0), &data);
}

}  // namespace
