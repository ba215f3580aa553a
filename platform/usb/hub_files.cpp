// Host-controller and hub files, and the hub control codes answered from the
// device store.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/error_detail.h"
#include "platform/text.h"
#include "platform/usb.h"

namespace win {

namespace {

// An open hub or controller handle: the HANDLE value is a pointer to one of these, valid only
// while it is in gFiles.
struct HubFile {
    bool controller;        // else a hub
    std::u16string name;    // controller path or hub name
};

std::mutex gMutex;
// Live handles, guarded by gMutex; every lookup checks membership before dereferencing, so a
// closed or unknown handle value is refused.
std::set<HubFile*> gFiles;

// The string index announced as iSerialNumber and then answered by StringDescriptor.
constexpr std::uint8_t kSerialStringIndex = 3;

BOOL Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

bool CloseHubFile(HANDLE handle) {
    auto* file = reinterpret_cast<HubFile*>(handle);
    {
        std::lock_guard lock(gMutex);
        // A handle missing from the set returns false, which lets CloseForeignHandle try its other
        // closers; the object is deleted outside the lock.
        if (!gFiles.erase(file)) return false;
    }
    delete file;
    return true;
}

bool FindFile(HANDLE handle, HubFile& copy) {
    std::lock_guard lock(gMutex);
    auto* file = reinterpret_cast<HubFile*>(handle);
    if (!gFiles.count(file)) return false;
    // Copied under the lock, so the caller keeps valid data even if another thread closes the
    // handle meanwhile.
    copy = *file;
    return true;
}

template <typename T>
void Put(std::uint8_t* out, std::size_t offset, T value) {
    // memcpy writes the field regardless of the alignment of the output buffer.
    std::memcpy(out + offset, &value, sizeof value);
}

// A name record (root hub or connection name): the needed size in the
// length field, as much of the zero-terminated name as fits.
BOOL WriteName(std::uint8_t* out, DWORD outSize, std::size_t lengthAt, std::size_t nameAt,
               std::u16string_view name, DWORD* returned) {
    // Counts the name plus its terminating zero in UTF-16 units after nameAt: nameAt 4 and a
    // five-character name need 4 + 12 = 16 bytes.
    const std::size_t needed = nameAt + (name.size() + 1) * sizeof(char16_t);
    Put(out, lengthAt, static_cast<std::uint32_t>(needed));
    std::u16string text(name);
    // Callers have already checked that outSize covers nameAt plus one character; a shorter buffer
    // gets a truncated name, and the length field tells the caller how much to retry with.
    const std::size_t room = (outSize - nameAt) / sizeof(char16_t);
    std::memcpy(out + nameAt, text.c_str(), std::min(room, text.size() + 1) * sizeof(char16_t));
    if (returned) *returned = static_cast<DWORD>(std::min<std::size_t>(outSize, needed));
    // A truncated name still succeeds; only *returned and the length field reveal the cut.
    SetLastError(0);
    return 1;
}

BOOL NodeInformation(const qz::usb::Hub& hub, std::uint8_t* out, DWORD outSize, DWORD* returned) {
    if (outSize < sizeof(USB_NODE_INFORMATION)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    USB_NODE_INFORMATION info{};
    info.NodeType = UsbHub;
    // Only the length, type and port count are filled in; the other hub descriptor fields stay
    // zero.
    info.HubInformation.HubDescriptor.bDescriptorLength = 9;
    info.HubInformation.HubDescriptor.bDescriptorType = USB_HUB_DESCRIPTOR_TYPE;
    info.HubInformation.HubDescriptor.bNumberOfPorts = static_cast<std::uint8_t>(hub.ports.size());
    std::memcpy(out, &info, sizeof info);
    if (returned) *returned = sizeof info;
    SetLastError(0);
    return 1;
}

BOOL ConnectionInformation(const qz::usb::Store& store, const qz::usb::HubPort& port, std::uint32_t index,
                           std::uint8_t* out, DWORD outSize, DWORD* returned) {
    USB_NODE_CONNECTION_INFORMATION_EX info{};
    info.ConnectionIndex = index;
    // The default answer, kept when the port is empty, its device is missing or not present, or
    // its hub target is missing: no descriptor and no pipes.
    info.ConnectionStatus = NoDeviceConnected;
    std::size_t pipes = 0;
    const qz::usb::Device* device = nullptr;
    if (port.kind == qz::usb::HubPort::Kind::Device) {
        device = store.FindDevice(port.target);
        if (device && !device->present) device = nullptr;
    }
    if (device || (port.kind == qz::usb::HubPort::Kind::Hub && store.FindHub(port.target))) {
        USB_DEVICE_DESCRIPTOR& d = info.DeviceDescriptor;
        d.bLength = sizeof(USB_DEVICE_DESCRIPTOR);
        d.bDescriptorType = USB_DEVICE_DESCRIPTOR_TYPE;
        d.bcdUSB = 0x0200;
        d.bMaxPacketSize0 = 64;
        d.bNumConfigurations = 1;
        info.CurrentConfigurationValue = 1;
        info.Speed = 2;  // high speed
        // The port's one-based index doubles as the device address.
        info.DeviceAddress = static_cast<std::uint16_t>(index);
        info.ConnectionStatus = DeviceConnected;
        if (device) {
            d.idVendor = device->vid;
            d.idProduct = device->pid;
            d.bcdDevice = 0x0100;
            // A serial index is announced only when a serial exists, so every announced index has
            // a string to answer with.
            d.iSerialNumber = device->serial.empty() ? 0 : kSerialStringIndex;
            // Only as many pipes as the caller's buffer holds are reported.
            const std::size_t room = (outSize - offsetof(USB_NODE_CONNECTION_INFORMATION_EX, PipeList)) /
                                     sizeof(USB_PIPE_INFO);
            // The room computation relies on outSize being at least the fixed part, which
            // DeviceIoControl checks through fixedOut.
            pipes = std::min({device->pipes.size(), kUsbPipeListCapacity, room});
            for (std::size_t i = 0; i < pipes; ++i) {
                USB_ENDPOINT_DESCRIPTOR& e = info.PipeList[i].EndpointDescriptor;
                e.bLength = sizeof(USB_ENDPOINT_DESCRIPTOR);
                e.bDescriptorType = USB_ENDPOINT_DESCRIPTOR_TYPE;
                e.bEndpointAddress = device->pipes[i].address;
                e.bmAttributes = device->pipes[i].attributes;
                e.wMaxPacketSize = device->pipes[i].maxPacket;
                e.bInterval = device->pipes[i].interval;
            }
            info.NumberOfOpenPipes = static_cast<std::uint32_t>(pipes);
        } else {
            d.bDeviceClass = 9;  // hub
            info.DeviceIsHub = 1;
        }
    }
    // Only the header and the reported pipes are copied: two pipes give the PipeList offset plus
    // two USB_PIPE_INFO sizes.
    const std::size_t size = offsetof(USB_NODE_CONNECTION_INFORMATION_EX, PipeList) + pipes * sizeof(USB_PIPE_INFO);
    std::memcpy(out, &info, size);
    if (returned) *returned = static_cast<DWORD>(size);
    SetLastError(0);
    return 1;
}

BOOL StringDescriptor(const qz::usb::Store& store, const qz::usb::HubPort& port, std::uint8_t* in,
                      std::uint8_t* out, DWORD outSize, DWORD* returned) {
    USB_SETUP_PACKET setup;
    // The setup packet is copied out of the input buffer rather than read in place.
    std::memcpy(&setup, in + offsetof(USB_DESCRIPTOR_REQUEST, SetupPacket), sizeof setup);
    const qz::usb::Device* device =
        port.kind == qz::usb::HubPort::Kind::Device ? store.FindDevice(port.target) : nullptr;
    if (!device || !device->present) return Fail(ERROR_GEN_FAILURE);
    // Only string descriptors, chosen by the high byte of wValue, are answered.
    if ((setup.wValue >> 8) != USB_STRING_DESCRIPTOR_TYPE) return Fail(ERROR_GEN_FAILURE);
    const std::uint8_t stringIndex = setup.wValue & 0xFF;

    std::vector<std::uint8_t> descriptor{0, USB_STRING_DESCRIPTOR_TYPE};
    auto append16 = [&descriptor](std::uint16_t unit) {
        descriptor.push_back(static_cast<std::uint8_t>(unit));
        descriptor.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    if (stringIndex == 0 && !device->languageIds.empty()) {
        // The 126-entry cap keeps 2 + 2 × 126 = 254 bytes within the one-byte bLength; index 0
        // lists the language IDs.
        for (std::size_t i = 0; i < device->languageIds.size() && i < 126; ++i) append16(device->languageIds[i]);
    } else if (stringIndex == kSerialStringIndex && !device->serial.empty()) {
        for (std::size_t i = 0; i < device->serial.size() && i < 126; ++i) append16(device->serial[i]);
    } else {
        return Fail(ERROR_GEN_FAILURE);
    }
    descriptor[0] = static_cast<std::uint8_t>(descriptor.size());
    const std::size_t room = outSize - offsetof(USB_DESCRIPTOR_REQUEST, Data);
    // The copy is limited by the descriptor's size, the wLength the request asked for and the room
    // left in the output.
    const std::size_t count = std::min({descriptor.size(), std::size_t{setup.wLength}, room});
    // The request header is echoed from the saved input ahead of the descriptor data.
    std::memcpy(out, in, offsetof(USB_DESCRIPTOR_REQUEST, Data));
    std::memcpy(out + offsetof(USB_DESCRIPTOR_REQUEST, Data), descriptor.data(), count);
    if (returned) *returned = static_cast<DWORD>(offsetof(USB_DESCRIPTOR_REQUEST, Data) + count);
    SetLastError(0);
    return 1;
}

}  // namespace

// Only the name is used; the store is loaded fresh on every open.
HANDLE CreateFileW(const char16_t* name, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE) {
    if (!name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    qz::usb::Store store;
    try {
        store = qz::usb::LoadStore();
    } catch (const std::exception& e) {
        qz::NoteErrorDetail(ERROR_FILE_NOT_FOUND, e.what());
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string_view text(name);
    std::optional<HubFile> file;
    for (const auto& c : store.controllers)
        if (qz::EqualsNoCase(c.path, text)) file = HubFile{true, c.path};
    constexpr std::u16string_view kDevicePrefix = u"\\\\.\\";
    // A hub is opened by the device prefix followed by its stored name.
    if (!file && text.starts_with(kDevicePrefix))
        if (const qz::usb::Hub* hub = store.FindHub(text.substr(kDevicePrefix.size())))
            file = HubFile{false, hub->name};
    if (!file) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    static std::once_flag registered;
    // Registered once, so CloseForeignHandle can route hub handles here.
    std::call_once(registered, [] { qz::RegisterHandleCloser(&CloseHubFile); });
    auto* open = new HubFile(std::move(*file));
    std::lock_guard lock(gMutex);
    gFiles.insert(open);
    SetLastError(0);
    return reinterpret_cast<HANDLE>(open);
}

BOOL DeviceIoControl(HANDLE handle, DWORD code, void* inBuffer, DWORD inSize, void* outBuffer, DWORD outSize,
                     DWORD* returned, OVERLAPPED*) {
    HubFile file;
    if (!FindFile(handle, file)) return Fail(ERROR_INVALID_HANDLE);
    // *returned is zeroed, so every failure after this point reports zero bytes.
    if (returned) *returned = 0;
    qz::usb::Store store;
    try {
        // The store is reloaded on every call, so a hub removed since the open fails here.
        store = qz::usb::LoadStore();
    } catch (const std::exception& e) {
        qz::NoteErrorDetail(ERROR_GEN_FAILURE, e.what());
        return Fail(ERROR_GEN_FAILURE);
    }
    auto* out = static_cast<std::uint8_t*>(outBuffer);
    if (!out && outSize) return Fail(ERROR_INVALID_PARAMETER);
    // Input and output may share one buffer: the input is read first.
    std::vector<std::uint8_t> in(inSize);
    if (inSize) {
        if (!inBuffer) return Fail(ERROR_INVALID_PARAMETER);
        std::memcpy(in.data(), inBuffer, inSize);
    }

    if (file.controller) {
        if (code != IOCTL_USB_GET_ROOT_HUB_NAME) return Fail(ERROR_NOT_SUPPORTED);
        // The output must hold at least the length field and one character.
        if (outSize < offsetof(USB_ROOT_HUB_NAME, RootHubName) + sizeof(char16_t)) return Fail(ERROR_INSUFFICIENT_BUFFER);
        std::u16string hubName;
        for (const auto& c : store.controllers)
            if (c.path == file.name) hubName = c.rootHub;
        return WriteName(out, outSize, 0, offsetof(USB_ROOT_HUB_NAME, RootHubName), hubName, returned);
    }

    const qz::usb::Hub* hub = store.FindHub(file.name);
    if (!hub) return Fail(ERROR_GEN_FAILURE);  // the hub left the store
    if (code == IOCTL_USB_GET_NODE_INFORMATION) return NodeInformation(*hub, out, outSize, returned);

    std::size_t fixedIn = 0, fixedOut = 0;
    switch (code) {
        case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX:
            fixedIn = sizeof(std::uint32_t);
            fixedOut = offsetof(USB_NODE_CONNECTION_INFORMATION_EX, PipeList);
            break;
        case IOCTL_USB_GET_NODE_CONNECTION_NAME:
            fixedIn = sizeof(std::uint32_t);
            fixedOut = sizeof(USB_NODE_CONNECTION_NAME);
            break;
        case IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION:
            fixedIn = fixedOut = offsetof(USB_DESCRIPTOR_REQUEST, Data);
            break;
        default:
            return Fail(ERROR_NOT_SUPPORTED);
    }
    // All three codes read a 32-bit connection index from the start of the input, so the sizes are
    // checked before that read.
    if (inSize < fixedIn || outSize < fixedOut) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::uint32_t index;
    std::memcpy(&index, in.data(), sizeof index);
    // Connection indexes are one-based; 0 and anything past the port count are refused.
    if (index == 0 || index > hub->ports.size()) return Fail(ERROR_INVALID_PARAMETER);
    const qz::usb::HubPort& port = hub->ports[index - 1];

    switch (code) {
        case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX:
            return ConnectionInformation(store, port, index, out, outSize, returned);
        case IOCTL_USB_GET_NODE_CONNECTION_NAME:
            // The connection index is echoed at offset 0, and the length field follows at offset
            // 4.
            Put(out, 0, index);
            return WriteName(out, outSize, 4, offsetof(USB_NODE_CONNECTION_NAME, NodeName),
                             port.kind == qz::usb::HubPort::Kind::Hub ? port.target : std::u16string(), returned);
        default:
            // The only code left here is the descriptor request.
            return StringDescriptor(store, port, in.data(), out, outSize, returned);
    }
}

}  // namespace win
