// Sockets in the Windows shape: start-up and clean-up, TCP sockets, name
// resolution in UTF-16 and ICMP echo.
//
// A SOCKET is the operating system's descriptor, so the POSIX address
// records (sockaddr_in, sockaddr_in6, AF_INET, htons, inet_ntop) and fd_set
// with FD_ZERO / FD_SET / FD_ISSET are used as they are. Errors are reported
// as Windows socket error codes through the thread's last error
// (WSAGetLastError is GetLastError); the first argument of select is
// ignored, as on Windows.
//
// Tests replace name resolution and ICMP echo with tables (qz::net below,
// platform_testing/net_fakes.h).
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winerror.h"
#include "win/handle.h"

namespace win {

using WORD = std::uint16_t;
using SOCKET = std::uintptr_t;
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

constexpr WORD MAKEWORD(std::uint8_t low, std::uint8_t high) {
    return static_cast<WORD>(low | (high << 8));
}

// Windows socket error codes.
inline constexpr DWORD WSAEINTR = 10004;
inline constexpr DWORD WSAEBADF = 10009;
inline constexpr DWORD WSAEACCES = 10013;
inline constexpr DWORD WSAEFAULT = 10014;
inline constexpr DWORD WSAEINVAL = 10022;
inline constexpr DWORD WSAEMFILE = 10024;
inline constexpr DWORD WSAEWOULDBLOCK = 10035;
inline constexpr DWORD WSAEINPROGRESS = 10036;
inline constexpr DWORD WSAEALREADY = 10037;
inline constexpr DWORD WSAENOTSOCK = 10038;
inline constexpr DWORD WSAEDESTADDRREQ = 10039;
inline constexpr DWORD WSAEMSGSIZE = 10040;
inline constexpr DWORD WSAEPROTOTYPE = 10041;
inline constexpr DWORD WSAENOPROTOOPT = 10042;
inline constexpr DWORD WSAEPROTONOSUPPORT = 10043;
inline constexpr DWORD WSAESOCKTNOSUPPORT = 10044;
inline constexpr DWORD WSAEOPNOTSUPP = 10045;
inline constexpr DWORD WSAEAFNOSUPPORT = 10047;
inline constexpr DWORD WSAEADDRINUSE = 10048;
inline constexpr DWORD WSAEADDRNOTAVAIL = 10049;
inline constexpr DWORD WSAENETDOWN = 10050;
inline constexpr DWORD WSAENETUNREACH = 10051;
inline constexpr DWORD WSAECONNABORTED = 10053;
inline constexpr DWORD WSAECONNRESET = 10054;
inline constexpr DWORD WSAENOBUFS = 10055;
inline constexpr DWORD WSAEISCONN = 10056;
inline constexpr DWORD WSAENOTCONN = 10057;
inline constexpr DWORD WSAESHUTDOWN = 10058;
inline constexpr DWORD WSAETIMEDOUT = 10060;
inline constexpr DWORD WSAECONNREFUSED = 10061;
inline constexpr DWORD WSAEHOSTDOWN = 10064;
inline constexpr DWORD WSAEHOSTUNREACH = 10065;
inline constexpr DWORD WSAVERNOTSUPPORTED = 10092;
inline constexpr DWORD WSANOTINITIALISED = 10093;
inline constexpr DWORD WSAHOST_NOT_FOUND = 11001;
inline constexpr DWORD WSATRY_AGAIN = 11002;
inline constexpr DWORD WSANO_RECOVERY = 11003;
inline constexpr DWORD WSANO_DATA = 11004;

// The Windows socket error for an errno value (ECONNREFUSED -> 10061,
// ETIMEDOUT -> 10060, ECONNRESET and EPIPE -> 10054, EHOSTUNREACH -> 10065,
// ENETUNREACH -> 10051, ...; an errno without a socket counterpart ->
// WSAEINVAL).
DWORD WsaErrorFromErrno(int error);

// Filled by WSAStartup; callers only pass it.
struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
};

// Start-up and clean-up are counted per process: every WSAStartup that
// returned 0 needs one WSACleanup. Versions 1.0 to 2.2 are accepted (2.2 is
// reported); a lower one gives WSAVERNOTSUPPORTED. WSACleanup without a
// start-up: SOCKET_ERROR, WSANOTINITIALISED.
int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();

DWORD WSAGetLastError();
void WSASetLastError(DWORD code);

// socket() and GetAddrInfoW fail with WSANOTINITIALISED while no start-up is
// counted. Sockets are closed on exec.
SOCKET socket(int family, int type, int protocol);
// Blocking connect, retried when a signal interrupts it.
int connect(SOCKET s, const sockaddr* address, socklen_t length);
// Never raises SIGPIPE: a connection the peer closed gives SOCKET_ERROR with
// WSAECONNRESET.
int send(SOCKET s, const char* data, int length, int flags);
// 0 when the peer closed the connection.
int recv(SOCKET s, char* buffer, int length, int flags);
// Ends one or both directions of a connection; the socket stays open.
inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;
int shutdown(SOCKET s, int how);
// Waits until one of the sockets in the sets is ready, at most `timeout`
// (null: without limit), scaled by the process's time scale
// (platform/clock.h). Leaves only the ready sockets in the sets; returns
// their count, 0 on time-out, SOCKET_ERROR on error.
int select(int ignored, fd_set* read, fd_set* write, fd_set* except, const timeval* timeout);
int closesocket(SOCKET s);

// Windows' address list, with UTF-16 canonical names.
struct ADDRINFOW {
    int ai_flags;
    int ai_family;
    int ai_socktype;
    int ai_protocol;
    std::size_t ai_addrlen;
    char16_t* ai_canonname;
    sockaddr* ai_addr;
    ADDRINFOW* ai_next;
};

// Resolves `node` (a host name or a numeric address) and `service` (a port
// number or a service name; null or empty: none). The list keeps the
// resolver's order; with neither a socket type nor a protocol in the hints,
// each address is listed once. Returns 0 and the list, which FreeAddrInfoW
// releases, or a socket error code (also the last error): WSAHOST_NOT_FOUND,
// WSATRY_AGAIN, WSANO_RECOVERY, WSANO_DATA, WSAEAFNOSUPPORT, WSAEINVAL,
// WSANOTINITIALISED. Names in the process's host table (qz::net) are
// answered from it.
int GetAddrInfoW(const char16_t* node, const char16_t* service, const ADDRINFOW* hints,
                 ADDRINFOW** result);
void FreeAddrInfoW(ADDRINFOW* list);

// ICMP echo.
using IPAddr = std::uint32_t;  // IPv4 address in network byte order
using UCHAR = std::uint8_t;
using USHORT = std::uint16_t;

inline constexpr DWORD IP_SUCCESS = 0;
inline constexpr DWORD IP_BUF_TOO_SMALL = 11001;
inline constexpr DWORD IP_DEST_HOST_UNREACHABLE = 11003;
inline constexpr DWORD IP_REQ_TIMED_OUT = 11010;
inline constexpr DWORD IP_GENERAL_FAILURE = 11050;

struct IP_OPTION_INFORMATION {
    UCHAR Ttl;
    UCHAR Tos;
    UCHAR Flags;
    UCHAR OptionsSize;
    UCHAR* OptionsData;
};

struct ICMP_ECHO_REPLY {
    IPAddr Address;        // who answered
    DWORD Status;          // IP_SUCCESS or an IP_ status
    DWORD RoundTripTime;   // milliseconds
    USHORT DataSize;       // bytes of echoed data
    USHORT Reserved;       // number of replies in the buffer
    void* Data;            // the echoed data, inside the reply buffer
    IP_OPTION_INFORMATION Options;
};

static_assert(sizeof(IP_OPTION_INFORMATION) == 16, "IP_OPTION_INFORMATION is 16 bytes");
static_assert(offsetof(IP_OPTION_INFORMATION, OptionsData) == 8, "IP_OPTION_INFORMATION layout");
static_assert(sizeof(ICMP_ECHO_REPLY) == 40, "ICMP_ECHO_REPLY is 40 bytes");
static_assert(offsetof(ICMP_ECHO_REPLY, Status) == 4 && offsetof(ICMP_ECHO_REPLY, RoundTripTime) == 8 &&
                  offsetof(ICMP_ECHO_REPLY, DataSize) == 12 && offsetof(ICMP_ECHO_REPLY, Reserved) == 14 &&
                  offsetof(ICMP_ECHO_REPLY, Data) == 16 && offsetof(ICMP_ECHO_REPLY, Options) == 24,
              "ICMP_ECHO_REPLY layout");

// An ICMP handle: a datagram ICMP socket when the process's group lies in
// net.ipv4.ping_group_range, else a raw socket when the process may open
// one, else INVALID_HANDLE_VALUE with last error ERROR_ACCESS_DENIED (5).
HANDLE IcmpCreateFile();
// Sends one echo request with `requestSize` bytes of data to `destination`
// and waits up to `timeout` ms (scaled by the time scale) for its reply.
// Returns the number of replies written to `replyBuffer` (1), or 0 with the
// last error: IP_REQ_TIMED_OUT (11010) when none came in time,
// ERROR_INSUFFICIENT_BUFFER when the buffer cannot hold an ICMP_ECHO_REPLY
// and the data, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER. `options` is
// accepted and ignored.
DWORD IcmpSendEcho(HANDLE icmp, IPAddr destination, const void* requestData, WORD requestSize,
                   const IP_OPTION_INFORMATION* options, void* replyBuffer, DWORD replySize,
                   DWORD timeout);
BOOL IcmpCloseHandle(HANDLE icmp);

}  // namespace win

namespace qz::net {

// Connects the blocking socket `s` within `limit` (scaled by the time
// scale); the socket stays blocking. 0, or SOCKET_ERROR with the last error
// (WSAETIMEDOUT when the limit passed).
int ConnectWithin(win::SOCKET s, const sockaddr* address, socklen_t length,
                  std::chrono::milliseconds limit);

// Keepalive probes on a TCP socket, so a peer that went away without a word
// (powered off, cable out) is noticed on an idle connection: the first probe
// after `idle` without traffic, then one each `interval`; after `count`
// unanswered probes the connection ends and its calls fail with
// WSAETIMEDOUT. A peer that answers the probes keeps the connection, even
// one that reads nothing. Times are whole seconds, at least 1.
struct KeepAlive {
    std::chrono::seconds idle{10};
    std::chrono::seconds interval{5};
    int count = 3;
};
// 0, or SOCKET_ERROR with the last error.
int SetKeepAlive(win::SOCKET s, const KeepAlive& times);

// Keepalive probes run only while nothing is outstanding. A connection with
// data (or a window probe) outstanding is watched here instead: a peer that
// is alive acknowledges what it receives and answers the probes of a sender
// it lets wait, however long it reads nothing; one that vanished (powered
// off, cable out) answers nothing. Vanished: nothing acknowledged for
// `silence`, while an answer has been owed for half of it by every sample
// (samples further apart than a quarter of it start the count again).
class PeerWatch {
public:
    explicit PeerWatch(std::chrono::milliseconds silence);
    // Before connecting: keeps the system's probes and retransmissions at
    // most a quarter of `silence` apart, where the system allows it (else
    // they back off to two minutes and a vanished peer shows later).
    static void Prepare(win::SOCKET s, std::chrono::milliseconds silence);
    // Samples the connection now; whether its peer has vanished.
    bool Vanished(win::SOCKET s);

private:
    std::chrono::milliseconds silence_;
    bool sampled_ = false;
    std::chrono::steady_clock::time_point lastSample_;
    std::optional<std::chrono::steady_clock::time_point> owedSince_;
};

// The process's host table: a name listed here (compared without regard to
// ASCII case) resolves to its addresses, in the table's order, without
// asking the system resolver. Addresses are numeric texts ("127.0.0.5",
// "::1"). Cleared by an empty table.
struct HostEntry {
    std::string name;
    std::vector<std::string> addresses;
};
void SetHostTable(std::vector<HostEntry> table);

// The process's echo table. When set (even empty), no echo request leaves
// the process: an IPv4 address listed here answers after its delay (within
// the time-out), every other address stays silent; IcmpCreateFile then
// always succeeds. nullopt restores real echoes.
struct EchoAnswer {
    std::string address;  // dotted IPv4
    std::chrono::milliseconds delay{0};
};
void SetEchoTable(std::optional<std::vector<EchoAnswer>> table);

// While set, IcmpCreateFile fails (INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED).
void SetIcmpCreateFails(bool fails);

// One SNMP v2c GET over UDP (the system's SNMP manager's single query).
// Outcome statuses in the manager's numbering: 0 answered, 2 allocation
// failure, 100 no socket, 104 not sent, 108 no answer in time, 15 an object
// identifier text that does not parse.
inline constexpr std::uint32_t kSnmpAllocError = 2;
inline constexpr std::uint32_t kSnmpOidInvalid = 15;
inline constexpr std::uint32_t kSnmpTransportNotInitialised = 100;
inline constexpr std::uint32_t kSnmpUndeliverable = 104;
inline constexpr std::uint32_t kSnmpTimeout = 108;

struct SnmpOptions {
    std::uint16_t port = 161;
    std::chrono::milliseconds tryTimeout{100};  // per try, scaled by the time scale
    unsigned retries = 1;                       // tries after the first
};

struct SnmpBinding {
    std::vector<std::uint32_t> oid;
    std::vector<std::uint8_t> value;  // the value's whole BER encoding: tag, length, content
};

struct SnmpResponse {
    std::string source;  // dotted IPv4 of the responder
    std::int32_t errorStatus = 0;
    std::int32_t errorIndex = 0;
    std::vector<SnmpBinding> bindings;
};

struct SnmpResult {
    std::uint32_t status = 0;
    SnmpResponse response;  // when status is 0
};

// GET of `oid` ("1.3.6.1...") from `host` (dotted IPv4) with `community`,
// under a request id of its own. Datagrams from elsewhere, with another id,
// another community or broken encoding are ignored; the request is sent again
// after each try's time-out.
SnmpResult SnmpGet(std::string_view host, std::string_view community, std::string_view oid,
                   const SnmpOptions& options = {});

// The strict decoder of a response datagram (v2c, response PDU, the id and
// community given); nullopt for anything else. `source` is left empty.
std::optional<SnmpResponse> DecodeSnmpResponse(std::span<const std::uint8_t> datagram,
                                               std::int32_t requestId, std::string_view community);

}  // namespace qz::net
