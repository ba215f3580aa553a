// The printer's IEEE 1284 device id: over USB from the spooler's
// bidirectional question, over the network from one SNMP GET of the
// printer port monitor object (instance 1).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "bidi/error.h"
#include "platform/net.h"

namespace QzBidi::communications::win {

// ---- USB ---------------------------------------------------------------------

// The library error of a bidirectional result: 50 -> 1002; 232, 13004 ->
// 1003; 13000 -> 1006; 13002, 13005 -> -1; 0x80070005 -> 1004; any other
// -> 1008. No detail.
[[noreturn]] void ThrowBidiError(std::uint32_t result);

// The device id of a queue's printer, UTF-8; empty when the answer list is.
std::string GetDeviceIdByBidi(const std::u16string& queueName);

// ---- SNMP ----------------------------------------------------------------------

inline constexpr char kDeviceIdOid[] = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";
// Settings under the tools' settings key: the read community and the agent's
// UDP port.
inline constexpr char16_t kToolsSettingsKey[] = u"SOFTWARE\\Kestova\\QZK-8n Tools";
inline constexpr char16_t kSnmpCommunityValue[] = u"SnmpCommunity";
inline constexpr char16_t kSnmpPortValue[] = u"SnmpPort";
inline constexpr char kDefaultSnmpCommunity[] = "public";
inline constexpr std::uint16_t kDefaultSnmpPort = 161;

enum class SnmpValueKind : int {
    Null = 0,
    Integer = 1,
    OctetString = 3,
    ObjectId = 4,
    IpAddress = 6,
    Counter = 7,
    Gauge = 8,
    TimeTicks = 9,
    Counter64 = 10,
    Unsigned32 = 11,
    Opaque = 12,
    NoSuchObject = 13,
    NoSuchInstance = 14,
};

// One value of a binding.
struct SnmpValue {
    SnmpValueKind kind = SnmpValueKind::Null;
    std::variant<std::monostate, std::int32_t, std::uint32_t, std::uint64_t, std::string,
                 std::vector<std::uint32_t>, std::vector<std::uint8_t>>
        value;

    // From the value's BER encoding (tag, length, content). Unknown tags,
    // end of MIB view and contents that do not fit their kind give Null.
    static SnmpValue FromBer(std::span<const std::uint8_t> tlv);
};

// A binding, or instead an SNMP error status (error != 0).
struct SnmpVarBind {
    std::uint32_t error = 0;
    std::string address;  // the responder
    std::vector<std::uint32_t> oid;
    SnmpValue value;
};

// The library error of an SNMP status: 2 -> 1007; 18, 100 -> 1008; 104,
// 108 -> 1003; any other -> -1. No detail.
Error SnmpError(std::uint32_t status);

// The dotted text of the host's first IPv4 address; empty when none.
// Resolution failures throw Error 1011.
std::string ResolveIPv4Text(const std::u16string& host);
// The same over a resolved list.
std::string FirstIPv4Text(const ::win::ADDRINFOW* list);

// The status of one query, filled by OnSnmpMessage.
struct SnmpQueryStatus {
    enum class State { Waiting, Received, TimedOut, Failed } state = State::Waiting;
    SnmpVarBind binding;
};

// Notices of the query: "message waiting" (0) with the message, "time-out"
// (108); anything else is ignored. Returns 0.
inline constexpr std::uint32_t kSnmpMessageWaiting = 0;
inline constexpr std::uint32_t kSnmpNoBinding = 5;  // a response without a binding
std::uint32_t OnSnmpMessage(std::uint32_t notice, const qz::net::SnmpResponse* message,
                            SnmpQueryStatus& status);

// One GET: the binding, or the error status of the query.
SnmpVarBind GetDeviceIdBySnmp(const std::string& hostText, const std::string& community,
                              const std::string& oid);

// The community and port settings (their defaults when not set).
std::string SnmpCommunitySetting();
std::uint16_t SnmpPortSetting();

}  // namespace QzBidi::communications::win
