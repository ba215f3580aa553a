/*
 * Reads and writes the BER form of SNMP messages. Decode walks the datagram with Reader, which
 * yields one tag and its content at a time, refuses lengths and integers not in their shortest
 * form, and each level must be used up exactly or the message is refused. Encode builds the
 * message from the inside out, since each length must be known before its content is put. ParseOid
 * turns dotted text into the arc list that DecodeOid produces and OidContent writes.
 */
#include "snmp_ber.h"

namespace qzsim::snmp {

namespace {

// Walks a byte span as a run of tag-length-content elements; at_ only moves forward, and callers
// here give up at the first false.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool done() const { return at_ == bytes_.size(); }

    bool Next(std::uint8_t& tag, std::span<const std::uint8_t>& content) {
        // Needs at least a tag and a length byte; the subtraction cannot wrap since at_ never
        // passes the end.
        if (bytes_.size() - at_ < 2) return false;
        tag = bytes_[at_++];
        // Low five bits all set start a multi-byte tag, which is refused.
        if ((tag & 0x1F) == 0x1F) return false;
        std::size_t length = bytes_[at_++];
        if (length & 0x80) {
            const std::size_t n = length & 0x7F;
            // Up to three length bytes. Examples: 81 05 is refused as 5 fits the short form, 82 00
            // 90 for its leading zero; 81 90 gives 144.
            if (n == 0 || n > 3 || bytes_.size() - at_ < n) return false;
            if (bytes_[at_] == 0) return false;  // not the shortest form
            length = 0;
            for (std::size_t i = 0; i < n; ++i) length = length << 8 | bytes_[at_++];
            if (length < 0x80) return false;  // the short form would have done
        }
        if (bytes_.size() - at_ < length) return false;
        content = bytes_.subspan(at_, length);
        at_ += length;
        return true;
    }

    bool Expect(std::uint8_t tag, std::span<const std::uint8_t>& content) {
        std::uint8_t got = 0;
        return Next(got, content) && got == tag;
    }

    bool Integer(std::int32_t& value) {
        std::span<const std::uint8_t> c;
        // Examples: content 80 gives -128, as v starts all ones from the sign bit; 00 80 gives
        // 128; FF 80 is refused, since 80 alone says -128.
        if (!Expect(kInteger, c) || c.empty() || c.size() > 4) return false;
        // Minimal: the first nine bits are not all equal.
        if (c.size() > 1 && ((c[0] == 0 && !(c[1] & 0x80)) || (c[0] == 0xFF && (c[1] & 0x80)))) return false;
        std::uint32_t v = c[0] & 0x80 ? 0xFFFFFFFFu : 0u;
        for (std::uint8_t b : c) v = v << 8 | b;
        value = static_cast<std::int32_t>(v);
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::optional<std::vector<std::uint32_t>> DecodeOid(std::span<const std::uint8_t> c) {
    // The last byte must end a subidentifier, so at least one value is read and values[0] below
    // exists.
    if (c.empty() || (c.back() & 0x80)) return std::nullopt;
    std::vector<std::uint32_t> values;
    std::uint64_t v = 0;
    bool fresh = true;
    for (std::uint8_t b : c) {
        // A group starting 0x80 only adds a leading zero, which is not the shortest form.
        if (fresh && b == 0x80) return std::nullopt;
        v = v << 7 | (b & 0x7F);
        if (v > 0xFFFFFFFFu) return std::nullopt;
        fresh = !(b & 0x80);
        if (fresh) {
            values.push_back(static_cast<std::uint32_t>(v));
            v = 0;
        }
    }
    // The first value holds the first two arcs: 43 gives 1.3, 85 gives 2.5, as all values from 80
    // belong to arc 2.
    const std::uint32_t arc = values[0] < 40 ? 0 : values[0] < 80 ? 1 : 2;
    std::vector<std::uint32_t> oid{arc, values[0] - arc * 40};
    oid.insert(oid.end(), values.begin() + 1, values.end());
    return oid;
}

void PutLength(std::vector<std::uint8_t>& out, std::size_t n) {
    // Short form below 128, else 0x81 or 0x82 and the length's bytes: 200 gives 81 C8, 300 gives
    // 82 01 2C.
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, static_cast<std::uint8_t>(n)});
    } else {
        out.insert(out.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
}

void Put(std::vector<std::uint8_t>& out, std::uint8_t tag, const std::vector<std::uint8_t>& content) {
    out.push_back(tag);
    PutLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
}

std::vector<std::uint8_t> IntegerContent(std::int32_t value) {
    std::vector<std::uint8_t> c;
    // Example: 128 gives 00 00 00 80, cut to 00 80 so the sign bit stays clear; -1 gives FF.
    for (int shift = 24; shift >= 0; shift -= 8) c.push_back(static_cast<std::uint8_t>(value >> shift));
    while (c.size() > 1 && ((c[0] == 0 && !(c[1] & 0x80)) || (c[0] == 0xFF && (c[1] & 0x80)))) c.erase(c.begin());
    return c;
}

std::vector<std::uint8_t> OidContent(const std::vector<std::uint32_t>& oid) {
    std::vector<std::uint8_t> out;
    // Base-128 digits, most significant first, all but the last with the high bit set: 300 gives
    // 82 2C.
    auto put = [&out](std::uint32_t v) {
        std::uint8_t g[5];
        int n = 0;
        do {
            g[n++] = v & 0x7F;
            v >>= 7;
        } while (v);
        while (n > 1) out.push_back(static_cast<std::uint8_t>(g[--n] | 0x80));
        out.push_back(g[0]);
    };
    // The first two arcs share one subidentifier: 1.3 gives 43.
    put(oid.size() >= 2 ? oid[0] * 40 + oid[1] : 0);
    for (std::size_t i = 2; i < oid.size(); ++i) put(oid[i]);
    return out;
}

}  // namespace

std::optional<Message> Decode(std::span<const std::uint8_t> datagram) {
    Reader outer(datagram);
    std::span<const std::uint8_t> body, community, pdu, list;
    // The outer sequence must fill the datagram; trailing bytes refuse it.
    if (!outer.Expect(kSequence, body) || !outer.done()) return std::nullopt;
    Reader fields(body);
    Message m;
    if (!fields.Integer(m.version) || !fields.Expect(kOctetString, community)) return std::nullopt;
    m.community.assign(community.begin(), community.end());
    // Any constructed context-class tag passes as the PDU type; the agent judges which one it is.
    if (!fields.Next(m.pduType, pdu) || !fields.done() || (m.pduType & 0xE0) != 0xA0) return std::nullopt;
    Reader pduFields(pdu);
    if (!pduFields.Integer(m.requestId) || !pduFields.Integer(m.errorStatus) || !pduFields.Integer(m.errorIndex) ||
        !pduFields.Expect(kSequence, list) || !pduFields.done()) {
        return std::nullopt;
    }
    Reader bindings(list);
    while (!bindings.done()) {
        std::span<const std::uint8_t> pair, oid, value;
        Binding b;
        if (!bindings.Expect(kSequence, pair)) return std::nullopt;
        Reader parts(pair);
        // The value keeps its tag and raw bytes, whatever the tag.
        if (!parts.Expect(kObjectId, oid) || !parts.Next(b.valueTag, value) || !parts.done()) return std::nullopt;
        auto decoded = DecodeOid(oid);
        if (!decoded) return std::nullopt;
        b.oid = std::move(*decoded);
        b.value.assign(value.begin(), value.end());
        m.bindings.push_back(std::move(b));
    }
    return m;
}

std::vector<std::uint8_t> Encode(const Message& m) {
    std::vector<std::uint8_t> list;
    for (const Binding& b : m.bindings) {
        std::vector<std::uint8_t> pair;
        Put(pair, kObjectId, OidContent(b.oid));
        Put(pair, b.valueTag, b.value);
        Put(list, kSequence, pair);
    }
    std::vector<std::uint8_t> pdu;
    Put(pdu, kInteger, IntegerContent(m.requestId));
    Put(pdu, kInteger, IntegerContent(m.errorStatus));
    Put(pdu, kInteger, IntegerContent(m.errorIndex));
    Put(pdu, kSequence, list);
    std::vector<std::uint8_t> body;
    Put(body, kInteger, IntegerContent(m.version));
    Put(body, kOctetString, std::vector<std::uint8_t>(m.community.begin(), m.community.end()));
    // The PDU tag is written as pduType holds it.
    Put(body, m.pduType, pdu);
    std::vector<std::uint8_t> out;
    Put(out, kSequence, body);
    return out;
}

// Examples: "1.3.6" gives 1, 3, 6; "1..3", ".1" and "1." are refused for an empty part, "1" for
// having a single arc.
std::optional<std::vector<std::uint32_t>> ParseOid(const std::string& text) {
    std::vector<std::uint32_t> oid;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t dot = text.find('.', at);
        const std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        // Digits only and at most ten, so stoull cannot fail and the bound below catches values
        // past 32 bits.
        if (part.empty() || part.size() > 10 || part.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        const unsigned long long v = std::stoull(part);
        if (v > 0xFFFFFFFFu) return std::nullopt;
        oid.push_back(static_cast<std::uint32_t>(v));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    if (oid.size() < 2) return std::nullopt;
    return oid;
}

}  // namespace qzsim::snmp
