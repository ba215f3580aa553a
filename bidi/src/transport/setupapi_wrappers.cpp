// Owners and two-step queries over the device installation interface.
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "bidi/usb_discovery.h"

namespace QzBidi::communications::win {

namespace {

// A size a first query may report: anything up to 64 KiB.
constexpr ::win::DWORD kMaxQuerySize = 64 * 1024;

// The two-step protocol shared by the property queries: ask without a
// buffer; success or ERROR_INSUFFICIENT_BUFFER gives the size; any other
// failure means the property is absent. The second call must succeed.
template <class Query>
PropertyValue TwoStepProperty(Query&& query, const char* failure) {
    // Starts out as not present, so every early return below hands back an absent value with an
    // empty buffer.
    PropertyValue value;
    ::win::DWORD required = 0;
    // The first call passes no buffer, only to learn the size. Success or
    // ERROR_INSUFFICIENT_BUFFER both mean the property exists; any other error is read as "no such
    // property" and does not throw.
    if (!query(&value.type, nullptr, 0, &required) &&
        ::win::GetLastError() != ::win::ERROR_INSUFFICIENT_BUFFER) {
        return {};
    }
    // Caps the buffer at kMaxQuerySize before allocating, so a huge reported size throws instead
    // of allocating. For example, 70000 bytes is over the 65536 limit and throws.
    if (required > kMaxQuerySize) throw std::runtime_error(failure);
    // Sizes the buffer to exactly `required` bytes, zero-filled. A size of 0 gives an empty
    // buffer, and the second call still runs with it.
    value.bytes.assign(required, 0);
    ::win::DWORD again = 0;
    // The second call must succeed. It must also not claim more bytes than the buffer holds, or
    // the property is treated as failed and the function throws.
    if (!query(&value.type, value.bytes.data(), required, &again) || again > required) {
        throw std::runtime_error(failure);
    }
    // Set only after both calls have succeeded. Callers test `present` before reading `type` or
    // `bytes`.
    value.present = true;
    return value;
}

}  // namespace

namespace detail {
// Counts the device information sets made by the USB discovery code. gHubWalks counts the hub
// walks; both are incremented in the discovery files.
std::atomic<std::uint64_t> gDeviceSets{0};
std::atomic<std::uint64_t> gHubWalks{0};
}  // namespace detail

// Reads the two counters one after the other, so the pair is not an atomic snapshot.
DiscoveryCounts ReadDiscoveryCounts() { return {detail::gDeviceSets.load(), detail::gHubWalks.load()}; }

// Turns the raw property bytes into UTF-16 text. It keeps whole 16-bit units only, so an odd final
// byte is dropped.
std::u16string PropertyValue::Text() const {
    std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    // Cuts the text at the first zero unit, which drops the terminator and anything after it. If
    // there is no zero, find gives npos and the whole text is kept.
    return text.substr(0, text.find(u'\0'));
}

// Any set of devices filtered by `classGuid` and `flags`; a null GUID with DIGCF_ALLCLASSES takes
// every class. The destructor releases the list.
DeviceInformationSet::DeviceInformationSet(const ::win::GUID* classGuid, ::win::DWORD flags)
    : set_(::win::SetupDiGetClassDevsW(classGuid, nullptr, nullptr, flags)) {
    // On failure the setup API returns INVALID_HANDLE_VALUE; null is also rejected. Either way
    // construction throws, so a constructed object always holds a list.
    if (set_ == nullptr || set_ == static_cast<void*>(::win::INVALID_HANDLE_VALUE)) {
        throw std::runtime_error("DeviceInformationSet::DeviceInformationSet");
    }
}

DeviceInformationSet::~DeviceInformationSet() { ::win::SetupDiDestroyDeviceInfoList(set_); }

// Fills `data` with the device at `index`. cbSize must be set before the call. A false result ends
// the callers' loops; running past the last device and a real failure look the same.
bool DeviceInformation::Enumerate(const DeviceInformationSet& set, ::win::DWORD index,
                                  ::win::SP_DEVINFO_DATA& data) {
    data = {};
    data.cbSize = sizeof data;
    return ::win::SetupDiEnumDeviceInfo(set.get(), index, &data) != 0;
}

// The lambda binds this object's set and device record to the two-step protocol above.
PropertyValue DeviceInformation::GetDeviceProperty(const ::win::DEVPROPKEY& key) {
    return TwoStepProperty(
        [&](::win::DEVPROPTYPE* type, std::uint8_t* buffer, ::win::DWORD size, ::win::DWORD* required) {
            return ::win::SetupDiGetDevicePropertyW(set_.get(), &data_, &key, type, buffer, size,
                                                    required, 0);
        },
        "DeviceInformation::GetDeviceProperty");
}

// Reads a custom device property by its name, not by a key, through the same two-step protocol.
PropertyValue DeviceInformation::GetCustomDeviceProperty(const char16_t* name) {
    return TwoStepProperty(
        [&](::win::DEVPROPTYPE* type, std::uint8_t* buffer, ::win::DWORD size, ::win::DWORD* required) {
            return ::win::SetupDiGetCustomDevicePropertyW(set_.get(), &data_, name, 0, type, buffer,
                                                          size, required);
        },
        "DeviceInformation::GetCustomDeviceProperty");
}

// Fills `data` with the interface of class `interfaceClass` at `index` within the set. As with
// devices, cbSize is reset first, and false means there are no more.
bool DeviceInterface::Enumerate(const DeviceInformationSet& set, const ::win::GUID& interfaceClass,
                                ::win::DWORD index, ::win::SP_DEVICE_INTERFACE_DATA& data) {
    data = {};
    data.cbSize = sizeof data;
    return ::win::SetupDiEnumDeviceInterfaces(set.get(), nullptr, &interfaceClass, index, &data) != 0;
}

PropertyValue DeviceInterface::GetDeviceInterfaceProperty(const ::win::DEVPROPKEY& key) {
    return TwoStepProperty(
        [&](::win::DEVPROPTYPE* type, std::uint8_t* buffer, ::win::DWORD size, ::win::DWORD* required) {
            return ::win::SetupDiGetDeviceInterfacePropertyW(set_.get(), &data_, &key, type, buffer,
                                                             size, required, 0);
        },
        "DeviceInterface::GetDeviceInterfaceProperty");
}

// Returns the interface's device path. When `device` is not null, it also fills in the device the
// interface belongs to, which IsUsbDevicePresent then queries.
std::u16string DeviceInterface::GetDetail(::win::SP_DEVINFO_DATA* device) {
    constexpr const char* kFailure = "DeviceInterface::GetDetail";
    // The API checks cbSize against the size of the record type itself, not against the size of
    // the buffer passed in. So it is set to kFixedPart, even though `required` is larger.
    constexpr ::win::DWORD kFixedPart = sizeof(::win::SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    // Where the path starts in the record. The path runs from there to the end of the buffer that
    // was returned.
    constexpr std::size_t kPathAt = offsetof(::win::SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
    ::win::DWORD required = 0;
    // As in TwoStepProperty, only the buffer-too-small error is expected from the sizing call.
    // Unlike there, any other failure throws, because every interface has a path.
    if (!::win::SetupDiGetDeviceInterfaceDetailW(set_.get(), &data_, nullptr, 0, &required, nullptr) &&
        ::win::GetLastError() != ::win::ERROR_INSUFFICIENT_BUFFER) {
        throw std::runtime_error(kFailure);
    }
    // A size that cannot hold the record's fixed part, or an absurd one, is
    // not a usable answer.
    if (required < kFixedPart || required > kMaxQuerySize) throw std::runtime_error(kFailure);
    // 8-byte units keep the record aligned.
    std::vector<std::uint64_t> storage((required + 7) / 8, 0);
    // The record is laid over the 8-byte-aligned storage. For example, a required size of 100
    // gives 13 units, which is 104 bytes.
    auto* detail = reinterpret_cast<::win::SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    detail->cbSize = kFixedPart;
    // The device record must have a valid cbSize before the API will fill it.
    if (device != nullptr) {
        *device = {};
        device->cbSize = sizeof *device;
    }
    ::win::DWORD again = 0;
    if (!::win::SetupDiGetDeviceInterfaceDetailW(set_.get(), &data_, detail, required, &again, device)) {
        throw std::runtime_error(kFailure);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(storage.data());
    // The room after kPathAt, in whole UTF-16 units. For example, with required at 100 and the
    // path starting at byte 4, that is 48 units, and the zero terminator is then cut off.
    std::u16string path((required - kPathAt) / sizeof(char16_t), u'\0');
    std::memcpy(path.data(), bytes + kPathAt, path.size() * sizeof(char16_t));
    return path.substr(0, path.find(u'\0'));
}

}  // namespace QzBidi::communications::win
