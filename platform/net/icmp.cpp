// ICMP echo: a datagram ICMP socket when the system admits the process's
// group, else a raw socket, else no handle; or, for tests, an echo table.
#include <arpa/inet.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/clock.h"
#include "platform/net.h"

namespace qz::net {

namespace {

// Process-wide state shared by the test hooks and the ICMP functions, all read and written under
// mutex: a set table makes newly created handles answer from it, createFails makes creation fail,
// and handles holds every handle created and not yet closed.
struct IcmpState {
    std::mutex mutex;
    std::optional<std::vector<EchoAnswer>> table;
    bool createFails = false;
    std::set<void*> handles;
};

IcmpState& State() {
    static IcmpState state;
    return state;
}

}  // namespace

// Only handles created later are affected in kind; a table-backed handle copies whatever table is
// current at each send, so with the table cleared it finds no entry and times out.
void SetEchoTable(std::optional<std::vector<EchoAnswer>> table) {
    std::lock_guard lock(State().mutex);
    State().table = std::move(table);
}

void SetIcmpCreateFails(bool fails) {
    std::lock_guard lock(State().mutex);
    State().createFails = fails;
}

}  // namespace qz::net

namespace win {

namespace {

using qz::net::State;

struct IcmpHandle {
    int fd = -1;       // -1: answered from the echo table
    bool raw = false;  // raw sockets see IP headers and every ICMP message
};

// Shared by all handles; the first echo gets sequence 1 and the counter wraps at 65536.
std::atomic<std::uint16_t> gSequence{0};

// Internet checksum: big-endian 16-bit words are summed, an odd last byte counts as a high byte,
// carries are folded back and the sum is complemented; bytes 08 00 00 00 00 01 00 01 sum to
// 0x0802, giving 0xF7FD.
std::uint16_t Checksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2) sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// A handle is cast to IcmpHandle only when it is in the set, so foreign or closed values yield
// null.
IcmpHandle* Find(HANDLE handle) {
    std::lock_guard lock(State().mutex);
    return State().handles.count(handle) ? static_cast<IcmpHandle*>(static_cast<void*>(handle)) : nullptr;
}

HANDLE Register(IcmpHandle* icmp) {
    HANDLE handle = reinterpret_cast<HANDLE>(icmp);
    std::lock_guard lock(State().mutex);
    State().handles.insert(handle);
    return handle;
}

// The echoed data is written directly after the ICMP_ECHO_REPLY record, and Data points there;
// callers have already checked that the buffer holds the record plus size bytes. Returns 1, the
// number of replies.
DWORD FillReply(void* buffer, IPAddr from, std::uint32_t roundTrip, const std::uint8_t* data,
                std::size_t size, std::uint8_t ttl) {
    auto* reply = static_cast<ICMP_ECHO_REPLY*>(buffer);
    std::memset(reply, 0, sizeof *reply);
    reply->Address = from;
    reply->Status = IP_SUCCESS;
    reply->RoundTripTime = roundTrip;
    reply->DataSize = static_cast<USHORT>(size);
    reply->Reserved = 1;
    reply->Data = reply + 1;
    reply->Options.Ttl = ttl;
    if (size) std::memcpy(reply + 1, data, size);
    SetLastError(0);
    return 1;
}

DWORD TimedOut() {
    SetLastError(IP_REQ_TIMED_OUT);
    return 0;
}

// The first entry whose address parses and equals the destination decides; its delay is slept
// scaled but reported unscaled as the round trip, with TTL 128.
DWORD EchoFromTable(const std::vector<qz::net::EchoAnswer>& table, IPAddr destination,
                    const void* data, WORD size, void* reply, DWORD timeout) {
    for (const auto& answer : table) {
        in_addr address{};
        if (inet_pton(AF_INET, answer.address.c_str(), &address) != 1 || address.s_addr != destination)
            continue;
        // The search stops rather than skipping, so a later entry for the same address is never
        // used; with no usable entry the call sleeps the whole timeout before reporting
        // IP_REQ_TIMED_OUT.
        if (answer.delay.count() > static_cast<long long>(timeout)) break;
        if (answer.delay.count() > 0) std::this_thread::sleep_for(qz::ScaledWait(answer.delay));
        return FillReply(reply, destination, static_cast<std::uint32_t>(answer.delay.count()),
                         static_cast<const std::uint8_t*>(data), size, 128);
    }
    if (timeout > 0) std::this_thread::sleep_for(qz::ScaledWait(std::chrono::milliseconds(timeout)));
    return TimedOut();
}

}  // namespace

HANDLE IcmpCreateFile() {
    bool fake;
    {
        std::lock_guard lock(State().mutex);
        if (State().createFails) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // Whether the handle uses the table is fixed here, under the lock, for its whole life.
        fake = State().table.has_value();
    }
    auto* icmp = new IcmpHandle;
    if (!fake) {
        // The kernel admits a datagram ICMP socket only when the process's
        // group lies in net.ipv4.ping_group_range.
        icmp->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (icmp->fd < 0) {
            // A raw socket needs more privilege; it also delivers the IP header, which is stripped
            // when replies are read.
            icmp->fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
            icmp->raw = true;
        }
        if (icmp->fd < 0) {
            delete icmp;
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    }
    SetLastError(0);
    return Register(icmp);
}

DWORD IcmpSendEcho(HANDLE handle, IPAddr destination, const void* requestData, WORD requestSize,
                   const IP_OPTION_INFORMATION*, void* replyBuffer, DWORD replySize, DWORD timeout) {
    IcmpHandle* icmp = Find(handle);
    if (!icmp) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!replyBuffer || (requestSize && !requestData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The reply record and a copy of the request data must both fit, for table answers as much as
    // real ones.
    if (replySize < sizeof(ICMP_ECHO_REPLY) + requestSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (icmp->fd < 0) {
        std::vector<qz::net::EchoAnswer> table;
        {
            std::lock_guard lock(State().mutex);
            // The table is copied so that the mutex is not held while EchoFromTable sleeps.
            if (State().table) table = *State().table;
        }
        return EchoFromTable(table, destination, requestData, requestSize, replyBuffer, timeout);
    }

    const std::uint16_t id = static_cast<std::uint16_t>(::getpid());
    const std::uint16_t sequence = ++gSequence;
    // Eight header bytes (type, code, checksum, identifier, sequence) precede the data; code and
    // checksum start at zero, as the checksum requires.
    std::vector<std::uint8_t> packet(8 + requestSize);
    packet[0] = ICMP_ECHO;
    packet[4] = static_cast<std::uint8_t>(id >> 8);
    packet[5] = static_cast<std::uint8_t>(id);
    packet[6] = static_cast<std::uint8_t>(sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence);
    if (requestSize) std::memcpy(packet.data() + 8, requestData, requestSize);
    const std::uint16_t sum = Checksum(packet.data(), packet.size());
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    if (::sendto(icmp->fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        SetLastError(errno == ENETUNREACH || errno == EHOSTUNREACH ? IP_DEST_HOST_UNREACHABLE
                                                                   : IP_GENERAL_FAILURE);
        return 0;
    }
    // The deadline counts from before sendto, matching the round trip measured from start.
    const auto deadline = start + qz::ScaledWait(std::chrono::milliseconds(timeout));
    std::vector<std::uint8_t> buffer(65536);
    std::uint8_t* const incoming = buffer.data();
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{icmp->fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT32_MAX)));
        if (ready < 0 && errno == EINTR) continue;
        // A poll failure other than EINTR is reported as a timeout too.
        if (ready <= 0) return TimedOut();
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t n = ::recvfrom(icmp->fd, incoming, buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        // A failed read is skipped and the loop polls again until the deadline.
        if (n < 0) continue;
        const std::uint8_t* message = incoming;
        std::size_t size = static_cast<std::size_t>(n);
        std::uint8_t ttl = 64;
        if (icmp->raw) {
            if (size < 20) continue;
            // The IPv4 header length is the low nibble of its first byte times four (0x45 gives
            // 20), and its TTL is byte 8.
            const std::size_t header = (incoming[0] & 0x0F) * 4u;
            if (size < header + 8) continue;
            ttl = incoming[8];
            message += header;
            size -= header;
        }
        // Other ICMP traffic, including this process's own requests seen by a raw socket, is
        // skipped while waiting.
        if (size < 8 || message[0] != ICMP_ECHOREPLY || from.sin_addr.s_addr != destination) continue;
        const std::uint16_t gotSequence = static_cast<std::uint16_t>(message[6] << 8 | message[7]);
        const std::uint16_t gotId = static_cast<std::uint16_t>(message[4] << 8 | message[5]);
        // The kernel picks the identifier of a datagram socket's echoes.
        if (gotSequence != sequence || (icmp->raw && gotId != id)) continue;
        const auto roundTrip = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        // Capped at requestSize so the copy fits the buffer checked above.
        const std::size_t dataSize = std::min<std::size_t>(size - 8, requestSize);
        return FillReply(replyBuffer, from.sin_addr.s_addr, static_cast<std::uint32_t>(roundTrip.count()),
                         message + 8, dataSize, ttl);
    }
}

// The handle leaves the set under the lock before its socket is closed, so a second close fails
// with ERROR_INVALID_HANDLE.
BOOL IcmpCloseHandle(HANDLE handle) {
    IcmpHandle* icmp;
    {
        std::lock_guard lock(State().mutex);
        if (!State().handles.erase(handle)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        icmp = static_cast<IcmpHandle*>(static_cast<void*>(handle));
    }
    if (icmp->fd >= 0) ::close(icmp->fd);
    delete icmp;
    return 1;
}

}  // namespace win
