// The device id of a network printer, from one SNMP GET.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "bidi/device_id.h"
#include "bidi/network_transport.h"
#include "bidi/ports.h"
#include "platform/registry.h"

namespace QzBidi::communications::win {

namespace {

// SnmpError maps this status to System, together with the transport's own not-initialised code.
constexpr std::uint32_t kSnmpNotInitialised = 18;

// The SNMP facility is set up by the first query of the process and released
// at exit; the layer's GET needs no start-up of its own, so the guard keeps
// only that order.
std::once_flag gSnmpOnce;

void StartSnmp() {
    // call_once runs this at most once per process, and concurrent first callers wait for it. The
    // registered exit handler does nothing.
    std::call_once(gSnmpOnce, [] {
        std::atexit([] { /* the layer's GET holds nothing between queries */ });
    });
}

// A value of the tools' settings key (32-bit view, read only).
bool ReadSetting(std::u16string_view name, std::uint32_t& type, std::vector<std::uint8_t>& bytes) {
    ::win::HKEY key = nullptr;
    // The key is opened in the 32-bit registry view. Any failure returns false, and callers then
    // fall back to their defaults.
    if (::win::RegOpenKeyEx(::win::HKEY_LOCAL_MACHINE, kToolsSettingsKey, 0,
                            ::win::KEY_READ | ::win::KEY_WOW64_32KEY, &key) != ::win::ERROR_SUCCESS) {
        return false;
    }
    std::uint32_t size = 0;
    // The first query learns the size and the second fills the buffer; resize then keeps only the
    // bytes actually returned.
    bool found = ::win::RegQueryValueEx(key, name, &type, nullptr, &size) == ::win::ERROR_SUCCESS;
    if (found) {
        bytes.assign(size, 0);
        found = ::win::RegQueryValueEx(key, name, &type, bytes.data(), &size) == ::win::ERROR_SUCCESS;
        bytes.resize(size);
    }
    ::win::RegCloseKey(key);
    return found;
}

}  // namespace

Error SnmpError(std::uint32_t status) {
    switch (status) {
    // Allocation failure maps to OutOfMemory, either not-initialised status to System,
    // undeliverable or timeout to Offline, and anything else to Unexpected.
    case qz::net::kSnmpAllocError: return Error::OutOfMemory();
    case kSnmpNotInitialised:
    case qz::net::kSnmpTransportNotInitialised: return Error::System();
    case qz::net::kSnmpUndeliverable:
    case qz::net::kSnmpTimeout: return Error::Offline();
    default: return Error::Unexpected();
    }
}

std::string SnmpCommunitySetting() {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;
    // Only a REG_SZ value counts; a missing key, a missing value or another type gives the default
    // community.
    if (!ReadSetting(kSnmpCommunityValue, type, bytes) || type != ::win::REG_SZ) return kDefaultSnmpCommunity;
    // The byte count is halved and an odd trailing byte is dropped; Utf16ToUtf8 then stops at the
    // stored terminator.
    std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    return Utf16ToUtf8(text);
}

std::uint16_t SnmpPortSetting() {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;
    if (!ReadSetting(kSnmpPortValue, type, bytes) || type != ::win::REG_DWORD || bytes.size() != 4) {
        return kDefaultSnmpPort;
    }
    // The DWORD is stored little-endian, so bytes A1 00 00 00 give 161.
    const std::uint32_t port = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    // Port 0 or anything above 65535 falls back to the default.
    return port == 0 || port > 0xFFFF ? kDefaultSnmpPort : static_cast<std::uint16_t>(port);
}

std::string FirstIPv4Text(const ::win::ADDRINFOW* list) {
    // Entries that are not IPv4 or that have no address are skipped; the first one inet_ntop
    // formats wins, and none gives an empty string.
    for (const ::win::ADDRINFOW* ai = list; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addr == nullptr) continue;
        char text[16] = {};  // the longest dotted IPv4 text and its terminator
        if (::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr, text, sizeof text)) {
            return text;
        }
    }
    return {};
}

std::string ResolveIPv4Text(const std::u16string& host) {
    ::win::ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    // The hints ask for IPv4 only, and the returned list stays owned by AddressList until this
    // function returns.
    const AddressList list = Address::GetAddressInfo(host, std::nullopt, &hints);
    return FirstIPv4Text(list.get());
}

// Always returns 0 and reports through status. Notices other than timeout and message-waiting, or
// a null message, leave status untouched.
std::uint32_t OnSnmpMessage(std::uint32_t notice, const qz::net::SnmpResponse* message, SnmpQueryStatus& status) {
    if (notice == qz::net::kSnmpTimeout) {
        status.state = SnmpQueryStatus::State::TimedOut;
        return 0;
    }
    if (notice != kSnmpMessageWaiting || message == nullptr) return 0;
    // The PDU's error status and index are not looked at: binding 1 decides.
    if (message->bindings.empty()) {
        status.state = SnmpQueryStatus::State::Failed;
        status.binding = SnmpVarBind{kSnmpNoBinding, {}, {}, {}};
        return 0;
    }
    const qz::net::SnmpBinding& first = message->bindings.front();
    // Only the first binding is kept; its value is decoded from BER along with the message source.
    status.binding = SnmpVarBind{0, message->source, first.oid, SnmpValue::FromBer(first.value)};
    status.state = SnmpQueryStatus::State::Received;
    return 0;
}

SnmpVarBind GetDeviceIdBySnmp(const std::string& hostText, const std::string& community, const std::string& oid) {
    qz::net::SnmpOptions options;
    options.port = SnmpPortSetting();
    const qz::net::SnmpResult result = qz::net::SnmpGet(hostText, community, oid, options);
    SnmpQueryStatus status;
    // Timeout and success go through the message handler; any other status returns at once as the
    // binding's error.
    if (result.status == qz::net::kSnmpTimeout) {
        OnSnmpMessage(qz::net::kSnmpTimeout, nullptr, status);
    } else if (result.status == 0) {
        OnSnmpMessage(kSnmpMessageWaiting, &result.response, status);
    } else {
        return SnmpVarBind{result.status, {}, {}, {}};
    }
    switch (status.state) {
    case SnmpQueryStatus::State::Received: return status.binding;
    case SnmpQueryStatus::State::TimedOut: return SnmpVarBind{qz::net::kSnmpTimeout, {}, {}, {}};
    // The default case also covers the Failed state, passing on kSnmpNoBinding.
    default: return SnmpVarBind{status.binding.error, {}, {}, {}};
    }
}

std::string NetworkConnector::GetDeviceId() {
    StartSnmp();
    // A host with no IPv4 address throws InvalidPrinterName before any query is made.
    const std::string address = ResolveIPv4Text(host_);
    if (address.empty()) throw Error::InvalidPrinterName();
    const SnmpVarBind binding = GetDeviceIdBySnmp(address, SnmpCommunitySetting(), kDeviceIdOid);
    // A nonzero error is mapped through SnmpError, and a value that is not an octet string is
    // treated as Offline.
    if (binding.error != 0) throw SnmpError(binding.error);
    if (binding.value.kind != SnmpValueKind::OctetString) throw Error::Offline();
    return std::get<std::string>(binding.value.value);
}

}  // namespace QzBidi::communications::win
