// Telling a TCP peer that vanished from one that is alive but takes nothing,
// from what the system knows of the connection.
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <algorithm>

#include "platform/net.h"

namespace qz::net {

namespace {

// The ceiling of the retransmission back-off, where the system has it (a
// newer option than the headers this builds against may name).
constexpr int kRetransmitCeilingOption = 44;

}  // namespace

PeerWatch::PeerWatch(std::chrono::milliseconds silence) : silence_(silence) {}

void PeerWatch::Prepare(win::SOCKET s, std::chrono::milliseconds silence) {
    // Window probes and retransmissions back off to two minutes apart; a
    // quarter of the silence keeps at least two of them within it, so a peer
    // that answers nothing shows as such before the silence ends. Systems
    // without the option keep their own ceiling: the watch still works,
    // later.
    const int ceiling = static_cast<int>(std::clamp<long long>(silence.count() / 4, 1000, 120000));
    ::setsockopt(static_cast<int>(s), IPPROTO_TCP, kRetransmitCeilingOption, &ceiling, sizeof ceiling);
}

bool PeerWatch::Vanished(win::SOCKET s) {
    tcp_info info{};
    socklen_t size = sizeof info;
    const auto now = std::chrono::steady_clock::now();
    if (::getsockopt(static_cast<int>(s), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
    // Owed: data sent and not acknowledged, or two window probes in a row
    // unanswered (one may be lost on the way; an alive peer answers the
    // next).
    const bool owed = info.tcpi_unacked > 0 || info.tcpi_probes >= 2;
    // Samples further apart than this do not show that the peer stayed
    // silent in between (a sender that paused its job).
    const auto gap = silence_ / 4;
    if (!owed || (sampled_ && now - lastSample_ > gap)) owedSince_.reset();
    if (owed && !owedSince_) owedSince_ = now;
    sampled_ = true;
    lastSample_ = now;
    // Both: nothing acknowledged for the whole silence, and an answer owed
    // for half of it at least by every sample (so a sender that resumes
    // after a pause is not judged by the pause).
    return owedSince_ && now - *owedSince_ >= silence_ / 2 &&
           std::chrono::milliseconds(info.tcpi_last_ack_recv) >= silence_;
}

}  // namespace qz::net
