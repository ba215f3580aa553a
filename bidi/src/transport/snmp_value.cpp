// SNMP values from their BER encoding.
#include <cstring>

#include "bidi/device_id.h"

namespace QzBidi::communications::win {

namespace {

// Tags of the values an agent may send.
enum : std::uint8_t {
    // Universal tags 0x02 to 0x06 are the basic types; 0x40 to 0x47 are the application-class
    // types of SNMP.
    kInteger = 0x02,
    kOctetString = 0x04,
    kNull = 0x05,
    kObjectId = 0x06,
    kIpAddress = 0x40,
    kCounter = 0x41,
    kGauge = 0x42,
    kTimeTicks = 0x43,
    kOpaque = 0x44,
    kCounter64 = 0x46,
    kUnsigned32 = 0x47,
    // Context-class tags that an agent sends in place of a value. They have no content that the
    // parser here reads.
    kNoSuchObject = 0x80,
    kNoSuchInstance = 0x81,
    kEndOfMibView = 0x82,
};

// Tag, definite length and content of one TLV that fills `tlv` exactly.
bool SplitTlv(std::span<const std::uint8_t> tlv, std::uint8_t& tag, std::span<const std::uint8_t>& content) {
    // There must be at least a tag byte and a first length byte.
    if (tlv.size() < 2) return false;
    tag = tlv[0];
    std::size_t at = 2;
    // A length below 0x80 is the short form, where the byte is the length itself.
    std::size_t length = tlv[1];
    // Long form: the low 7 bits count the length bytes that follow, most significant first. For
    // example, 0x82 0x01 0x00 gives length 256. A count of 0, which is the indefinite form, or
    // more than 4 bytes is rejected.
    if (length & 0x80) {
        const std::size_t n = length & 0x7F;
        if (n == 0 || n > 4 || at + n > tlv.size()) return false;
        length = 0;
        for (std::size_t i = 0; i < n; ++i) length = length << 8 | tlv[at++];
    }
    // The content must fill the rest of the span exactly. Trailing bytes, or content that is too
    // short, make the whole TLV invalid.
    if (length != tlv.size() - at) return false;
    content = tlv.subspan(at);
    return true;
}

// An unsigned number of up to `bits` bits: one more byte is allowed for a
// leading zero that keeps the sign bit clear.
bool Unsigned(std::span<const std::uint8_t> content, unsigned bits, std::uint64_t& value) {
    const std::size_t bytes = bits / 8;
    // For 32 bits, 1 to 5 bytes are allowed, and 5 only when the first byte is 0. For example, 00
    // FF FF FF FF is 4294967295, while 01 FF FF FF FF is rejected.
    if (content.empty() || content.size() > bytes + 1) return false;
    if (content.size() == bytes + 1 && content[0] != 0) return false;
    value = 0;
    for (std::uint8_t b : content) value = value << 8 | b;
    return true;
}

bool Signed32(std::span<const std::uint8_t> content, std::int32_t& value) {
    if (content.empty() || content.size() > 4) return false;
    // Seeding with all ones when the top bit is set gives two's-complement sign extension for
    // short content. For example, FF 38 becomes 0xFFFFFF38, which is -200.
    std::uint32_t v = content[0] & 0x80 ? 0xFFFFFFFFu : 0u;
    for (std::uint8_t b : content) v = v << 8 | b;
    value = static_cast<std::int32_t>(v);
    return true;
}

// Each sub-identifier is base-128, with the high bit set on every byte but its last. For example,
// 0x86 0x48 gives 6*128+72 = 840.
bool ObjectId(std::span<const std::uint8_t> content, std::vector<std::uint32_t>& oid) {
    if (content.empty()) return false;
    std::vector<std::uint32_t> values;
    std::uint64_t v = 0;
    bool inside = false;
    for (std::uint8_t b : content) {
        v = v << 7 | (b & 0x7F);
        // The check runs on every byte, so a sub-identifier over 32 bits fails at once, before the
        // shift could overflow the 64-bit value.
        if (v > 0xFFFFFFFFu) return false;
        inside = (b & 0x80) != 0;
        if (!inside) {
            values.push_back(static_cast<std::uint32_t>(v));
            v = 0;
        }
    }
    // A high bit still set on the last byte means the content ends in the middle of a
    // sub-identifier. Because content is not empty and this check has passed, `values` holds at
    // least one entry.
    if (inside) return false;
    // The first sub-identifier carries the first two arcs: 40 * x + y.
    const std::uint32_t first = values[0];
    // For example, 43 gives arcs 1 and 3. Values of 80 and above all go to arc 2, so 100 gives
    // 2.20.
    const std::uint32_t arc = first < 40 ? 0 : first < 80 ? 1 : 2;
    oid = {arc, first - arc * 40};
    oid.insert(oid.end(), values.begin() + 1, values.end());
    return true;
}

}  // namespace

// On any malformed TLV, or an unknown or empty tag, the result is the default-constructed value,
// so callers check its kind.
SnmpValue SnmpValue::FromBer(std::span<const std::uint8_t> tlv) {
    SnmpValue out;
    std::uint8_t tag = 0;
    std::span<const std::uint8_t> content;
    if (!SplitTlv(tlv, tag, content)) return out;
    std::uint64_t number = 0;
    switch (tag) {
    case kInteger: {
        std::int32_t v = 0;
        if (Signed32(content, v)) out = {SnmpValueKind::Integer, v};
        break;
    }
    case kOctetString:
        // The bytes are copied as they are, with no character-set check or decoding.
        out = {SnmpValueKind::OctetString, std::string(content.begin(), content.end())};
        break;
    case kObjectId: {
        std::vector<std::uint32_t> oid;
        if (ObjectId(content, oid)) out = {SnmpValueKind::ObjectId, std::move(oid)};
        break;
    }
    case kIpAddress:
        // Any length other than 4 leaves the default value.
        if (content.size() == 4) {
            // The first byte in the lowest 8 bits, as the address is laid out in memory.
            const std::uint32_t v = content[0] | content[1] << 8 | content[2] << 16 |
                                    static_cast<std::uint32_t>(content[3]) << 24;
            out = {SnmpValueKind::IpAddress, v};
        }
        break;
    case kCounter:
    case kGauge:
    case kTimeTicks:
    case kUnsigned32:
        if (Unsigned(content, 32, number)) {
            const SnmpValueKind kind = tag == kCounter     ? SnmpValueKind::Counter
                                       : tag == kGauge     ? SnmpValueKind::Gauge
                                       : tag == kTimeTicks ? SnmpValueKind::TimeTicks
                                                           : SnmpValueKind::Unsigned32;
            // The cast cannot truncate, because Unsigned allowed at most 32 significant bits.
            out = {kind, static_cast<std::uint32_t>(number)};
        }
        break;
    case kCounter64:
        if (Unsigned(content, 64, number)) out = {SnmpValueKind::Counter64, number};
        break;
    case kOpaque:
        out = {SnmpValueKind::Opaque, std::vector<std::uint8_t>(content.begin(), content.end())};
        break;
    case kNoSuchObject: out.kind = SnmpValueKind::NoSuchObject; break;
    case kNoSuchInstance: out.kind = SnmpValueKind::NoSuchInstance; break;
    case kNull:
    // Null and end-of-MIB-view deliberately map to the default value, just like unknown tags.
    case kEndOfMibView:
    default: break;
    }
    return out;
}

}  // namespace QzBidi::communications::win
