// A TCP peer that vanished with data or a window probe outstanding is told
// from one that is alive and reads nothing, over a link the test cuts in a
// network of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net.h"
#include "platform_testing/own_network.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A connection on the loopback: the sender's end made ready for the watch,
// the peer's end with a small receive buffer, so that a peer that reads
// nothing soon closes its window.
struct Connection {
    int sender = -1;
    int peer = -1;

    explicit Connection(std::chrono::milliseconds silence) {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), size), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);
        sender = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        qz::net::PeerWatch::Prepare(static_cast<win::SOCKET>(sender), silence);
        EXPECT_EQ(::connect(sender, reinterpret_cast<sockaddr*>(&at), size), 0);
        peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(listener);
    }
    ~Connection() {
        ::close(sender);
        ::close(peer);
    }
    // Sends until the peer's window and both buffers are full.
    void Fill() const {
        std::vector<char> bytes(65536, 'x');
        while (::send(sender, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
        }
    }
};

TEST(PeerWatch, TellsAVanishedPeerFromOneThatReadsNothing) {
    qz::testing::OwnNetwork network;
    if (!network.ok()) GTEST_SKIP() << network.why();
    constexpr std::chrono::milliseconds kSilence = 1000ms;
    enum class Peer { kVanishesWithDataInFlight, kStopsReadingThenVanishes, kAliveReadsNothing };
    const struct Case {
        const char* what;
        Peer peer;
    } cases[] = {
        {"vanishes with data in flight", Peer::kVanishesWithDataInFlight},
        {"stops reading, then vanishes", Peer::kStopsReadingThenVanishes},
        {"alive, reads nothing", Peer::kAliveReadsNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connection connection(kSilence);
        qz::net::PeerWatch watch(kSilence);
        const auto sampleFor = [&](std::chrono::milliseconds limit) -> std::optional<Clock::duration> {
            const auto start = Clock::now();
            while (Clock::now() - start < limit) {
                if (watch.Vanished(static_cast<win::SOCKET>(connection.sender))) return Clock::now() - start;
                std::this_thread::sleep_for(100ms);
            }
            return std::nullopt;
        };
        if (c.peer != Peer::kVanishesWithDataInFlight) {
            connection.Fill();
            // The sender probes the closed window, past the silence:
            // answered.
            EXPECT_EQ(sampleFor(kSilence * 3 / 2), std::nullopt);
        }
        if (c.peer == Peer::kAliveReadsNothing) continue;
        network.Cut();
        if (c.peer == Peer::kVanishesWithDataInFlight) {
            ASSERT_EQ(::send(connection.sender, "job", 3, MSG_NOSIGNAL), 3);
        }
        // Not before half the silence (the answer is owed that long), within
        // the silence and a few probes.
        const auto noticed = sampleFor(kSilence + 10s);
        ASSERT_NE(noticed, std::nullopt);
        EXPECT_GE(*noticed, kSilence / 2);
        network.Mend();
    }
}

}  // namespace
