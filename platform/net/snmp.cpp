// One SNMP v2c GET over UDP: the request's encoding, the wait with retries,
// and the strict decoder of the response datagram.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <random>

#include "platform/clock.h"
#include "platform/net.h"

namespace qz::net {

namespace {

// BER tags of the message.
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kOctetString = 0x04;
constexpr std::uint8_t kNull = 0x05;
constexpr std::uint8_t kObjectId = 0x06;
constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kGetRequest = 0xA0;
constexpr std::uint8_t kResponse = 0xA2;
// SNMP's version field is 1 for v2c.
constexpr std::int32_t kVersion2c = 1;
// The largest UDP payload, so a reply is never truncated by the receive buffer.
constexpr std::size_t kMaxDatagram = 65535;

// ---- encoding ------------------------------------------------------------

void PutLength(std::vector<std::uint8_t>& out, std::size_t length) {
    // Short form holds lengths below 128 in one byte, e.g. 5 → 0x05. Long form is 0x80 | byte
    // count, then big-endian bytes, e.g. 300 → 0x82 0x01 0x2C.
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    std::uint8_t bytes[sizeof(std::size_t)];
    int n = 0;
    // Bytes are collected least significant first and emitted in reverse.
    for (std::size_t v = length; v != 0; v >>= 8) bytes[n++] = static_cast<std::uint8_t>(v);
    out.push_back(static_cast<std::uint8_t>(0x80 | n));
    while (n > 0) out.push_back(bytes[--n]);
}

// Nesting is built inside-out: the inner content is encoded first, so its length is known when the
// enclosing tag is written.
void PutTlv(std::vector<std::uint8_t>& out, std::uint8_t tag, const std::vector<std::uint8_t>& content) {
    out.push_back(tag);
    PutLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
}

// Examples: 0 → 00; 128 → 00 80 (the leading 00 stays, else 0x80 would read as negative); -1 → FF;
// -129 → FF 7F.
std::vector<std::uint8_t> IntegerContent(std::int32_t value) {
    // Two's complement, big-endian, without redundant leading bytes.
    std::vector<std::uint8_t> bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    // A leading byte is dropped only when the next byte's top bit already carries the same sign.
    while (bytes.size() > 1 && ((bytes[0] == 0x00 && !(bytes[1] & 0x80)) || (bytes[0] == 0xFF && (bytes[1] & 0x80)))) {
        bytes.erase(bytes.begin());
    }
    return bytes;
}

// Sub-identifiers of "1.3.6.1...": at least two, the first 0-2, the second
// below 40 unless the first is 2.
std::optional<std::vector<std::uint32_t>> ParseOid(std::string_view text) {
    std::vector<std::uint32_t> oid;
    while (!text.empty()) {
        std::uint32_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars rejects signs, non-digits and values above 32 bits. An empty text, a leading
        // dot, doubled dots and a trailing dot all fail here or in the next check.
        if (ec != std::errc() || end == text.data()) return std::nullopt;
        oid.push_back(value);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (text.empty()) break;
        if (text.front() != '.' || text.size() == 1) return std::nullopt;
        text.remove_prefix(1);
    }
    if (oid.size() < 2 || oid[0] > 2 || (oid[0] < 2 && oid[1] >= 40)) return std::nullopt;
    // Keeps first*40 + second, here 80 + oid[1], within 32 bits for OidContent.
    if (oid[0] == 2 && oid[1] > 0xFFFFFFFFu - 80) return std::nullopt;
    return oid;
}

// Merges the first two arcs into 40*first + second, then writes each value in base 128,
// big-endian, with the high bit set on every group but the last. Example: 1.3 → 43 → 0x2B; 840 →
// 0x86 0x48.
std::vector<std::uint8_t> OidContent(const std::vector<std::uint32_t>& oid) {
    std::vector<std::uint8_t> out;
    auto put = [&out](std::uint32_t v) {
        // Five 7-bit groups cover 32 bits.
        std::uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
        out.push_back(groups[0]);
    };
    put(oid[0] * 40 + oid[1]);
    for (std::size_t i = 2; i < oid.size(); ++i) put(oid[i]);
    return out;
}

// Builds the message inside-out: the binding (OID and a NULL value, since a GET carries no value),
// the binding list, then the PDU with id and two zero error fields, then version, community and
// PDU inside the outer sequence.
std::vector<std::uint8_t> EncodeGet(std::int32_t requestId, std::string_view community,
                                    const std::vector<std::uint32_t>& oid) {
    std::vector<std::uint8_t> binding;
    PutTlv(binding, kObjectId, OidContent(oid));
    PutTlv(binding, kNull, {});
    std::vector<std::uint8_t> bindingSequence;
    PutTlv(bindingSequence, kSequence, binding);
    std::vector<std::uint8_t> pdu;
    PutTlv(pdu, kInteger, IntegerContent(requestId));
    PutTlv(pdu, kInteger, IntegerContent(0));  // error status
    PutTlv(pdu, kInteger, IntegerContent(0));  // error index
    PutTlv(pdu, kSequence, bindingSequence);
    std::vector<std::uint8_t> message;
    PutTlv(message, kInteger, IntegerContent(kVersion2c));
    PutTlv(message, kOctetString, std::vector<std::uint8_t>(community.begin(), community.end()));
    PutTlv(message, kGetRequest, pdu);
    std::vector<std::uint8_t> out;
    PutTlv(out, kSequence, message);
    return out;
}

// ---- decoding --------------------------------------------------------------

// A reader over one level of TLVs; every fault makes ok() false for good.
class BerReader {
public:
    // Does not own the bytes. Spans from Next point into the caller's buffer and are valid only
    // while that buffer lives.
    explicit BerReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    // Callers check this after their last field, so trailing bytes reject the message.
    bool done() const { return at_ == bytes_.size(); }

    // The next TLV's tag, its content, and the whole TLV.
    bool Next(std::uint8_t& tag, std::span<const std::uint8_t>& content,
              std::span<const std::uint8_t>* whole = nullptr) {
        // At least a tag byte and a length byte are needed. A failure clears ok_ for good, and
        // later calls then fail at once.
        if (!ok_ || at_ + 2 > bytes_.size()) return ok_ = false;
        const std::size_t begin = at_;
        tag = bytes_[at_++];
        if ((tag & 0x1F) == 0x1F) return ok_ = false;  // multi-byte tags are not used by SNMP
        std::size_t length = bytes_[at_++];
        if (length & 0x80) {
            const std::size_t n = length & 0x7F;
            // Indefinite lengths are not allowed; four bytes are plenty.
            if (n == 0 || n > 4 || at_ + n > bytes_.size()) return ok_ = false;
            length = 0;
            for (std::size_t i = 0; i < n; ++i) length = length << 8 | bytes_[at_++];
        }
        // Compares against the remaining count, not at_ + length, so a huge length cannot wrap
        // around.
        if (length > bytes_.size() - at_) return ok_ = false;
        content = bytes_.subspan(at_, length);
        at_ += length;
        // Spans tag, length and content; lets a value be kept as encoded.
        if (whole) *whole = bytes_.subspan(begin, at_ - begin);
        return true;
    }

    bool Expect(std::uint8_t wanted, std::span<const std::uint8_t>& content) {
        std::uint8_t tag = 0;
        if (!Next(tag, content)) return false;
        // A wrong tag also poisons the reader.
        if (tag != wanted) return ok_ = false;
        return true;
    }

    // Accepts 1 to 4 bytes and sign-extends from the first byte's top bit. Example: FF starts at
    // 0xFFFFFFFF, stays there and gives -1; 00 80 gives 128. Five bytes are rejected even when
    // they hold a 32-bit value.
    bool Integer(std::int32_t& value) {
        std::span<const std::uint8_t> content;
        if (!Expect(kInteger, content)) return false;
        if (content.empty() || content.size() > 4) return ok_ = false;
        std::uint32_t v = content[0] & 0x80 ? 0xFFFFFFFFu : 0u;
        for (std::uint8_t b : content) v = v << 8 | b;
        value = static_cast<std::int32_t>(v);
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Reverses OidContent.
std::optional<std::vector<std::uint32_t>> DecodeOid(std::span<const std::uint8_t> content) {
    if (content.empty()) return std::nullopt;
    std::vector<std::uint32_t> values;
    std::uint64_t v = 0;
    bool inside = false;
    for (std::uint8_t b : content) {
        if (!inside && b == 0x80) return std::nullopt;  // a sub-identifier may not start with a padding group
        v = v << 7 | (b & 0x7F);
        // v is 64-bit and was at most 32 bits before the shift, so the shift cannot overflow
        // before this check.
        if (v > 0xFFFFFFFFu) return std::nullopt;
        inside = (b & 0x80) != 0;
        if (!inside) {
            values.push_back(static_cast<std::uint32_t>(v));
            v = 0;
        }
    }
    // Content ending on a byte with its high bit set is a cut-off sub-identifier.
    if (inside) return std::nullopt;
    // The first sub-identifier holds the first two arcs.
    std::vector<std::uint32_t> oid;
    const std::uint32_t first = values[0];
    // Example: 43 → 1.3; 120 → 2.40; values from 80 up all belong to arc 2.
    const std::uint32_t arc = first < 40 ? 0 : first < 80 ? 1 : 2;
    oid.push_back(arc);
    oid.push_back(first - arc * 40);
    oid.insert(oid.end(), values.begin() + 1, values.end());
    return oid;
}

// The counter is seeded once from random_device; fetch_add gives concurrent callers distinct
// values. Masking to 31 bits keeps each id positive.
std::int32_t NewRequestId() {
    static std::atomic<std::uint32_t> next{[] {
        std::random_device seed;
        return seed();
    }()};
    // Positive 31-bit ids, never 0.
    std::uint32_t id;
    do {
        id = next.fetch_add(1) & 0x7FFFFFFFu;
    } while (id == 0);
    return static_cast<std::int32_t>(id);
}

}  // namespace

// Returns nullopt on any mismatch so the caller keeps waiting. Required: one outer sequence with
// nothing after it, version v2c, a community equal byte for byte to the one sent, a Response PDU
// with the same request id, and bindings that each hold exactly an OID and one value.
std::optional<SnmpResponse> DecodeSnmpResponse(std::span<const std::uint8_t> datagram, std::int32_t requestId,
                                               std::string_view community) {
    BerReader outer(datagram);
    std::span<const std::uint8_t> message;
    if (!outer.Expect(kSequence, message) || !outer.done()) return std::nullopt;
    BerReader fields(message);
    std::int32_t version = -1;
    std::span<const std::uint8_t> communityBytes, pdu;
    if (!fields.Integer(version) || version != kVersion2c) return std::nullopt;
    if (!fields.Expect(kOctetString, communityBytes) || !fields.Expect(kResponse, pdu) || !fields.done()) {
        return std::nullopt;
    }
    if (std::string_view(reinterpret_cast<const char*>(communityBytes.data()), communityBytes.size()) != community) {
        return std::nullopt;
    }
    BerReader pduFields(pdu);
    SnmpResponse response;
    std::int32_t id = 0;
    std::span<const std::uint8_t> bindings;
    // A non-zero error status still yields a response; the caller reads errorStatus and
    // errorIndex.
    if (!pduFields.Integer(id) || id != requestId || !pduFields.Integer(response.errorStatus) ||
        !pduFields.Integer(response.errorIndex) || !pduFields.Expect(kSequence, bindings) || !pduFields.done()) {
        return std::nullopt;
    }
    BerReader list(bindings);
    while (!list.done()) {
        std::span<const std::uint8_t> binding, oid, value, valueTlv;
        if (!list.Expect(kSequence, binding)) return std::nullopt;
        BerReader pair(binding);
        std::uint8_t valueTag = 0;
        if (!pair.Expect(kObjectId, oid) || !pair.Next(valueTag, value, &valueTlv) || !pair.done()) {
            return std::nullopt;
        }
        auto decoded = DecodeOid(oid);
        if (!decoded) return std::nullopt;
        // The value is kept as its whole TLV, tag and length included, so the caller can see its
        // type.
        response.bindings.push_back({std::move(*decoded), {valueTlv.begin(), valueTlv.end()}});
    }
    return response;
}

// Parses the OID, sends one GET per attempt to a numeric IPv4 host and waits for a matching reply
// until that attempt's deadline. Status 0 carries the response; failures set one of the kSnmp
// codes.
SnmpResult SnmpGet(std::string_view host, std::string_view community, std::string_view oidText,
                   const SnmpOptions& options) {
    SnmpResult result;
    const auto oid = ParseOid(oidText);
    if (!oid) {
        result.status = kSnmpOidInvalid;
        return result;
    }
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(options.port);
    // Only a numeric IPv4 address is accepted; a name gives kSnmpUndeliverable without any lookup.
    if (::inet_pton(AF_INET, std::string(host).c_str(), &destination.sin_addr) != 1) {
        result.status = kSnmpUndeliverable;
        return result;
    }
    // A socket failure is reported as kSnmpTransportNotInitialised.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.status = kSnmpTransportNotInitialised;
        return result;
    }
    const std::int32_t requestId = NewRequestId();
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> datagram;
    // Both allocations can throw bad_alloc; the socket is closed before returning.
    try {
        request = EncodeGet(requestId, community, *oid);
        datagram.resize(kMaxDatagram);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        result.status = kSnmpAllocError;
        return result;
    }
    using Steady = std::chrono::steady_clock;
    result.status = kSnmpTimeout;
    // Up to retries + 1 sends while the status is still a timeout. Example: retries 2 gives at
    // most 3 sends, each with its own wait.
    for (unsigned attempt = 0; attempt <= options.retries && result.status == kSnmpTimeout; ++attempt) {
        if (::sendto(fd, request.data(), request.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination),
                     sizeof destination) < 0) {
            result.status = kSnmpUndeliverable;
            break;
        }
        const auto deadline = Steady::now() + ScaledWait(options.tryTimeout);
        for (;;) {
            // Rounding up turns 0.4 ms into 1 ms, so poll waits instead of spinning at 0; only a
            // non-positive remainder ends the attempt.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now());
            if (left.count() <= 0) break;
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            // An interrupted poll is retried with the time left recomputed.
            if (ready < 0 && errno == EINTR) continue;
            // A timeout, or any other poll error, ends this attempt and moves to the next send.
            if (ready <= 0) break;
            sockaddr_in source{};
            socklen_t sourceLength = sizeof source;
            const ssize_t got = ::recvfrom(fd, datagram.data(), datagram.size(), 0,
                                           reinterpret_cast<sockaddr*>(&source), &sourceLength);
            if (got < 0) {
                if (errno == EINTR || errno == ECONNREFUSED) continue;  // an ICMP refusal waits for the time-out
                break;
            }
            // Only the host we asked, from the port we asked, answering this request.
            if (source.sin_addr.s_addr != destination.sin_addr.s_addr || source.sin_port != destination.sin_port) {
                continue;
            }
            // A datagram that does not decode, or answers another request, is ignored, and the
            // wait goes on until the deadline.
            auto response = DecodeSnmpResponse({datagram.data(), static_cast<std::size_t>(got)}, requestId, community);
            if (!response) continue;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &source.sin_addr, text, sizeof text);
            response->source = text;
            result.response = std::move(*response);
            // Status 0 ends both loops.
            result.status = 0;
            break;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace qz::net
