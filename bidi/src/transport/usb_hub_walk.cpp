// The hub walk: every port of every hub below every present host
// controller, depth first, until the printer's device shows up. The control
// codes use the packed records of win/usbioctl.h as in/out buffers.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bidi/usb_discovery.h"

namespace QzBidi::communications::win {

// The buffers as the hub driver fills them, byte for byte.
static_assert(sizeof(::win::USB_ROOT_HUB_NAME) == 6, "root hub name query is 6 bytes");
// These layouts are read through byte offsets and fixed sizes in the control calls below. A change
// in padding fails the build instead of misreading the driver's buffers.
static_assert(sizeof(::win::USB_NODE_INFORMATION) == 76, "node information is 76 bytes");
static_assert(offsetof(::win::USB_NODE_INFORMATION, HubInformation.HubDescriptor.bNumberOfPorts) == 6,
              "bNumberOfPorts at byte 6");
// That is a 35-byte header plus 30 pipe entries of 11 bytes: 35 + 330 = 365.
static_assert(sizeof(::win::USB_NODE_CONNECTION_INFORMATION_EX) == 365,
              "connection information with 30 pipes is 365 bytes");
static_assert(offsetof(::win::USB_NODE_CONNECTION_INFORMATION_EX, DeviceDescriptor.idVendor) == 12 &&
                  offsetof(::win::USB_NODE_CONNECTION_INFORMATION_EX, DeviceDescriptor.idProduct) == 14 &&
                  offsetof(::win::USB_NODE_CONNECTION_INFORMATION_EX, DeviceDescriptor.iSerialNumber) == 20 &&
                  offsetof(::win::USB_NODE_CONNECTION_INFORMATION_EX, DeviceIsHub) == 24 &&
                  offsetof(::win::USB_NODE_CONNECTION_INFORMATION_EX, NumberOfOpenPipes) == 27 &&
                  offsetof(::win::USB_NODE_CONNECTION_INFORMATION_EX, ConnectionStatus) == 31 &&
                  offsetof(::win::USB_NODE_CONNECTION_INFORMATION_EX, PipeList) == 35,
              "connection information layout");
static_assert(sizeof(::win::USB_PIPE_INFO) == 11 &&
                  offsetof(::win::USB_PIPE_INFO, EndpointDescriptor.bEndpointAddress) == 2 &&
                  offsetof(::win::USB_PIPE_INFO, EndpointDescriptor.wMaxPacketSize) == 4,
              "pipe entries of 11 bytes, address at +2, packet size at +4");
static_assert(sizeof(::win::USB_NODE_CONNECTION_NAME) == 10, "connection name query is 10 bytes");
static_assert(sizeof(::win::USB_DESCRIPTOR_REQUEST) == 267, "descriptor request is 267 bytes");

namespace {

// Limits the second name query, in the same way as the setup API queries.
constexpr ::win::DWORD kMaxNameRecord = 64 * 1024;
// The index goes in the low byte. For example, string index 3 gives wValue 0x0303.
constexpr std::uint16_t kStringDescriptorRequest = 0x0300;  // descriptor type 3 in the high byte
// Bit 7 of bEndpointAddress marks an endpoint that sends data to the host.
constexpr std::uint8_t kInEndpoint = 0x80;

// Closes a controller or hub file.
class File {
public:
    // Takes ownership of `handle`. A failed open is held as well, and ok() then reports it.
    explicit File(::win::HANDLE handle) : handle_(handle) {}
    ~File() {
        if (ok()) ::win::CloseHandle(handle_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // CreateFileW reports failure with INVALID_HANDLE_VALUE; null is also refused, so neither is
    // ever closed.
    bool ok() const { return handle_ != nullptr && handle_ != ::win::INVALID_HANDLE_VALUE; }
    ::win::HANDLE get() const { return handle_; }

private:
    ::win::HANDLE handle_;
};

// Copying is deleted, so this relies on the prvalue being built in place in the caller.
File OpenForControl(const std::u16string& path) {
    // Write access with write sharing is used to open a controller or hub for control calls.
    return File(::win::CreateFileW(path.c_str(), ::win::GENERIC_WRITE, ::win::FILE_SHARE_WRITE, nullptr,
                                   ::win::OPEN_EXISTING, 0, nullptr));
}

// The same buffer serves as input and output, so the request fields the caller set are overwritten
// by the answer.
bool Control(::win::HANDLE file, ::win::DWORD code, void* buffer, ::win::DWORD size) {
    ::win::DWORD returned = 0;
    // The returned byte count is not checked. Callers check the sizes they read from the buffer
    // itself.
    return ::win::DeviceIoControl(file, code, buffer, size, buffer, size, &returned, nullptr) != 0;
}

// The two-step name queries: the fixed part returns the whole record's size
// in the 32-bit field at `lengthAt`; the record of that size carries the
// zero-terminated name at `nameAt`.
std::u16string NameQuery(::win::HANDLE file, ::win::DWORD code, std::uint32_t connectionIndex,
                         std::size_t fixedSize, std::size_t lengthAt, std::size_t nameAt,
                         const char* failure) {
    std::vector<std::uint8_t> buffer(fixedSize, 0);
    // A zero index means the query has no connection-index field, as for the root hub name, so
    // nothing is written.
    if (connectionIndex != 0) std::memcpy(buffer.data(), &connectionIndex, sizeof connectionIndex);
    if (!Control(file, code, buffer.data(), static_cast<::win::DWORD>(buffer.size()))) {
        throw std::runtime_error(failure);
    }
    std::uint32_t needed = 0;
    std::memcpy(&needed, buffer.data() + lengthAt, sizeof needed);
    // The whole record must be at least the fixed part and at most kMaxNameRecord, or the query
    // throws.
    if (needed < fixedSize || needed > kMaxNameRecord) throw std::runtime_error(failure);
    buffer.assign(needed, 0);
    // The index is written again because assign cleared the buffer.
    if (connectionIndex != 0) std::memcpy(buffer.data(), &connectionIndex, sizeof connectionIndex);
    if (!Control(file, code, buffer.data(), needed)) throw std::runtime_error(failure);
    // For example, when needed is 58 and nameAt is 8, there is room for (58-8)/2 = 25 units. The
    // result is then cut at the first zero.
    std::u16string name((needed - nameAt) / sizeof(char16_t), u'\0');
    std::memcpy(name.data(), buffer.data() + nameAt, name.size() * sizeof(char16_t));
    return name.substr(0, name.find(u'\0'));
}

// IOCTL_USB_GET_ROOT_HUB_NAME of a host controller.
std::u16string UsbRootHubName(::win::HANDLE controller) {
    // There is no connection index; the host controller answers for its root hub.
    return NameQuery(controller, ::win::IOCTL_USB_GET_ROOT_HUB_NAME, 0, sizeof(::win::USB_ROOT_HUB_NAME),
                     offsetof(::win::USB_ROOT_HUB_NAME, ActualLength),
                     offsetof(::win::USB_ROOT_HUB_NAME, RootHubName), "UsbRootHubName::UsbRootHubName");
}

// IOCTL_USB_GET_NODE_CONNECTION_NAME: the hub on a port.
std::u16string UsbNodeConnectionName(::win::HANDLE hub, std::uint32_t port) {
    // `port` counts from 1, so it is never the zero that NameQuery skips.
    return NameQuery(hub, ::win::IOCTL_USB_GET_NODE_CONNECTION_NAME, port,
                     sizeof(::win::USB_NODE_CONNECTION_NAME),
                     offsetof(::win::USB_NODE_CONNECTION_NAME, ActualLength),
                     offsetof(::win::USB_NODE_CONNECTION_NAME, NodeName),
                     "UsbNodeConnectionName::UsbNodeConnectionName");
}

// IOCTL_USB_GET_NODE_INFORMATION: the port count of a hub.
std::uint8_t UsbNodeInformation(::win::HANDLE hub) {
    ::win::USB_NODE_INFORMATION info{};
    if (!Control(hub, ::win::IOCTL_USB_GET_NODE_INFORMATION, &info, sizeof info)) {
        throw std::runtime_error("UsbNodeInformation::UsbNodeInformation");
    }
    // A hub whose descriptor reports 0 ports makes the walk below visit nothing.
    return info.HubInformation.HubDescriptor.bNumberOfPorts;
}

// IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX of one port.
::win::USB_NODE_CONNECTION_INFORMATION_EX UsbNodeConnectionInformation(::win::HANDLE hub,
                                                                       std::uint32_t port) {
    ::win::USB_NODE_CONNECTION_INFORMATION_EX info{};
    // The port number is the only input field; the driver fills in the rest.
    info.ConnectionIndex = port;
    if (!Control(hub, ::win::IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, &info, sizeof info)) {
        throw std::runtime_error("UsbNodeConnectionInformation::UsbNodeConnectionInformation");
    }
    return info;
}

// IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION for a string descriptor: its
// UTF-16 units after the two header bytes, up to bLength or the first zero.
std::u16string UsbStringDescriptor(::win::HANDLE hub, std::uint32_t port, std::uint8_t index,
                                   std::uint16_t language) {
    ::win::USB_DESCRIPTOR_REQUEST request{};
    request.ConnectionIndex = port;
    // The high byte picks string descriptors and the low byte picks which string.
    request.SetupPacket.wValue = static_cast<std::uint16_t>(kStringDescriptorRequest | index);
    request.SetupPacket.wIndex = language;
    request.SetupPacket.wLength = static_cast<std::uint16_t>(::win::kUsbDescriptorDataCapacity);
    if (!Control(hub, ::win::IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, &request, sizeof request)) {
        throw std::runtime_error("UsbStringDescriptor::UsbStringDescriptor");
    }
    // bLength counts the whole descriptor, header included.
    const std::uint8_t length = request.Data[0];
    std::u16string text;
    // Bytes are read in little-endian pairs from byte 2, bounded by both bLength and the buffer.
    // For example, a bLength of 10 gives 4 units.
    for (std::size_t at = 2; at + 1 < length && at + 1 < ::win::kUsbDescriptorDataCapacity; at += 2) {
        const auto unit = static_cast<char16_t>(request.Data[at] | request.Data[at + 1] << 8);
        if (unit == u'\0') break;
        text.push_back(unit);
    }
    return text;
}

// The first language id of the device: string descriptor 0, language 0.
std::uint16_t FirstLanguageId(::win::HANDLE hub, std::uint32_t port) {
    const std::u16string languages = UsbStringDescriptor(hub, port, 0, 0);
    // String descriptor 0 lists language ids instead of text, so its first unit is taken as a
    // number. No languages gives 0.
    return languages.empty() ? 0 : static_cast<std::uint16_t>(languages.front());
}

// The packet size of the first IN pipe among the open ones; 0 without one.
std::uint16_t FirstInPacketSize(const ::win::USB_NODE_CONNECTION_INFORMATION_EX& info) {
    const std::uint32_t open = info.NumberOfOpenPipes;
    // The count reported by the device is capped at the capacity of PipeList.
    for (std::uint32_t i = 0; i < open && i < ::win::kUsbPipeListCapacity; ++i) {
        const ::win::USB_ENDPOINT_DESCRIPTOR endpoint = info.PipeList[i].EndpointDescriptor;
        // Only the first open IN pipe counts; later ones are ignored.
        if (endpoint.bEndpointAddress & kInEndpoint) return endpoint.wMaxPacketSize;
    }
    return 0;
}

}  // namespace

// For example, vid 0x1234, pid 0x00AB and serial "X1" give USB\VID_1234&PID_00AB\X1, with
// uppercase hex padded to four digits.
std::u16string UsbIdentityText(std::uint16_t vid, std::uint16_t pid, std::u16string_view serial) {
    char head[32];
    std::snprintf(head, sizeof head, "USB\\VID_%04X&PID_%04X\\", vid, pid);
    // The head holds only ASCII, so each byte becomes one UTF-16 unit.
    std::u16string text(head, head + std::strlen(head));
    text.append(serial);
    return text;
}

// A depth-first search of one hub. It returns the IN packet size of the device whose identity text
// equals `instanceId`, or 0 if none is found below this hub. A hub that cannot be opened gives 0,
// but a failed control call throws.
std::uint16_t FindInPacketSize(std::u16string_view hubName, std::u16string_view instanceId) {
    const File hub = OpenForControl(u"\\\\.\\" + std::u16string(hubName));
    if (!hub.ok()) return 0;
    const std::uint8_t ports = UsbNodeInformation(hub.get());
    // Hub ports are numbered from 1 up to the count in the hub descriptor.
    for (std::uint32_t port = 1; port <= ports; ++port) {
        const ::win::USB_NODE_CONNECTION_INFORMATION_EX info = UsbNodeConnectionInformation(hub.get(), port);
        // Empty or failed ports are skipped.
        if (info.ConnectionStatus != ::win::DeviceConnected) continue;
        std::u16string identity;
        // A device with no serial string keeps an empty identity.
        if (const std::uint8_t serialIndex = info.DeviceDescriptor.iSerialNumber; serialIndex != 0) {
            const std::uint16_t language = FirstLanguageId(hub.get(), port);
            identity = UsbIdentityText(info.DeviceDescriptor.idVendor, info.DeviceDescriptor.idProduct,
                                       UsbStringDescriptor(hub.get(), port, serialIndex, language));
        }
        // A hub on a port is searched in full before the next port. A miss below it moves on,
        // without comparing the hub's own identity.
        if (info.DeviceIsHub) {
            const std::uint16_t size = FindInPacketSize(UsbNodeConnectionName(hub.get(), port), instanceId);
            if (size != 0) return size;
            continue;
        }
        const std::uint16_t size = FirstInPacketSize(info);
        // A device with no open IN pipe is not a match, even when its identity is equal.
        if (size != 0 && identity == instanceId) return size;
    }
    return 0;
}

namespace detail {
extern std::atomic<std::uint64_t> gHubWalks;
}  // namespace detail

// Walks every present host controller in turn and returns the first non-zero size found below its
// root hub, or 0 after the last controller.
std::uint16_t GetUsbReadPacketSize(std::u16string_view instanceId) {
    ++detail::gHubWalks;
    const DeviceInformationSet controllers(&::win::GUID_DEVINTERFACE_USB_HOST_CONTROLLER,
                                           ::win::DIGCF_DEVICEINTERFACE | ::win::DIGCF_PRESENT);
    for (::win::DWORD index = 0;; ++index) {
        ::win::SP_DEVINFO_DATA device;
        ::win::SP_DEVICE_INTERFACE_DATA interfaceData;
        // The device and its interface are taken at the same index. The walk ends with 0 as soon
        // as either enumeration fails at that index.
        if (!DeviceInformation::Enumerate(controllers, index, device) ||
            !DeviceInterface::Enumerate(controllers, ::win::GUID_DEVINTERFACE_USB_HOST_CONTROLLER, index,
                                        interfaceData)) {
            return 0;
        }
        const File controller = OpenForControl(DeviceInterface(controllers, interfaceData).GetDetail());
        // A controller that cannot be opened is skipped rather than ending the walk.
        if (!controller.ok()) continue;
        // The recursive search starts at the controller's root hub.
        const std::uint16_t size = FindInPacketSize(UsbRootHubName(controller.get()), instanceId);
        if (size != 0) return size;
    }
}

}  // namespace QzBidi::communications::win
