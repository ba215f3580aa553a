// The agent's own strict BER reading and writing of SNMP messages: definite
// lengths in their shortest form, single-byte tags, minimal integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qzsim::snmp {

inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kNull = 0x05;
inline constexpr std::uint8_t kObjectId = 0x06;
inline constexpr std::uint8_t kSequence = 0x30;
inline constexpr std::uint8_t kGetRequest = 0xA0;
inline constexpr std::uint8_t kResponse = 0xA2;
inline constexpr std::uint8_t kNoSuchObject = 0x80;
inline constexpr std::uint8_t kNoSuchInstance = 0x81;

struct Binding {
    std::vector<std::uint32_t> oid;
    std::uint8_t valueTag = 0;
    std::vector<std::uint8_t> value;  // content
};

struct Message {
    std::int32_t version = 0;
    std::string community;
    std::uint8_t pduType = 0;
    std::int32_t requestId = 0;
    std::int32_t errorStatus = 0;
    std::int32_t errorIndex = 0;
    std::vector<Binding> bindings;
};

// The whole datagram as one message; nullopt for any breach of the encoding.
std::optional<Message> Decode(std::span<const std::uint8_t> datagram);
std::vector<std::uint8_t> Encode(const Message& message);

std::optional<std::vector<std::uint32_t>> ParseOid(const std::string& text);

}  // namespace qzsim::snmp
