// What the USB transport needs to know behind a spooler queue, found through
// the device installation interface and the USB hub control codes: the
// instance id of the printer's USB device, the path of its USB printing
// interface, whether it is present, and the packet size of its IN endpoint.
// Every search opens and releases its own sets and files; nothing is cached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/usb.h"

namespace QzBidi::communications::win {

// A property as a query returned it: absent, or its type and raw bytes.
struct PropertyValue {
    bool present = false;
    ::win::DEVPROPTYPE type = ::win::DEVPROP_TYPE_EMPTY;
    std::vector<std::uint8_t> bytes;

    // The bytes as UTF-16 text, up to the first zero character.
    std::u16string Text() const;
};

// Owner of a device information set; destroys it with itself. Opening fails
// with std::runtime_error "DeviceInformationSet::DeviceInformationSet".
class DeviceInformationSet {
public:
    DeviceInformationSet(const ::win::GUID* classGuid, ::win::DWORD flags);
    ~DeviceInformationSet();
    DeviceInformationSet(const DeviceInformationSet&) = delete;
    DeviceInformationSet& operator=(const DeviceInformationSet&) = delete;

    ::win::HDEVINFO get() const { return set_; }

private:
    ::win::HDEVINFO set_;
};

// One device element of a set.
class DeviceInformation {
public:
    DeviceInformation(const DeviceInformationSet& set, const ::win::SP_DEVINFO_DATA& data)
        : set_(set), data_(data) {}

    // The index-th device of the set; false past the end.
    static bool Enumerate(const DeviceInformationSet& set, ::win::DWORD index,
                          ::win::SP_DEVINFO_DATA& data);

    // Absent when the first query fails other than for its buffer size; a
    // failing second query throws "DeviceInformation::GetDeviceProperty" or
    // "DeviceInformation::GetCustomDeviceProperty".
    PropertyValue GetDeviceProperty(const ::win::DEVPROPKEY& key);
    PropertyValue GetCustomDeviceProperty(const char16_t* name);

private:
    const DeviceInformationSet& set_;
    ::win::SP_DEVINFO_DATA data_;
};

// One device interface of a set.
class DeviceInterface {
public:
    DeviceInterface(const DeviceInformationSet& set, const ::win::SP_DEVICE_INTERFACE_DATA& data)
        : set_(set), data_(data) {}

    // The index-th interface of class `interfaceClass`; false past the end.
    static bool Enumerate(const DeviceInformationSet& set, const ::win::GUID& interfaceClass,
                          ::win::DWORD index, ::win::SP_DEVICE_INTERFACE_DATA& data);

    // As DeviceInformation's, throwing "DeviceInterface::GetDeviceInterfaceProperty".
    PropertyValue GetDeviceInterfaceProperty(const ::win::DEVPROPKEY& key);
    // The interface's device path; `device`, when given, receives the device
    // that exposes it. Throws "DeviceInterface::GetDetail".
    std::u16string GetDetail(::win::SP_DEVINFO_DATA* device = nullptr);

private:
    const DeviceInformationSet& set_;
    ::win::SP_DEVICE_INTERFACE_DATA data_;
};

// The instance id (USB\VID_vvvv&PID_pppp\serial) of the USB device behind a
// port of the USB port monitor. Names compare exactly. Throws
// std::runtime_error "GetUSBPrintDeviceInstanceID: USB Port not found." or
// "GetUSBPrintDeviceInstanceID: Parent not found.".
std::u16string GetUSBPrintDeviceInstanceID(std::u16string_view portName);
// The same for an open printer's port (spooler failures: ErrorFromWin32).
std::u16string GetPrinterUsbInstanceId(::win::HANDLE printer);
// The device path of the USB printing interface of that device; none throws
// "GetUSBPrintDeviceInstanceID: USB Port not found.".
std::u16string GetUsbPrintInterfacePath(std::u16string_view instanceId);
// Opens the printer's USB printing device for reading; an open failure
// throws ErrorFromWin32 of its error.
std::unique_ptr<qz::usb::DeviceFile> OpenUsbPrintDevice(::win::HANDLE printer);
// Whether the device is present now: its IsPresent property is a BOOLEAN
// whose first byte is not zero.
bool IsUsbDevicePresent(std::u16string_view instanceId);

// The hub walk: the maximum packet size of the device's first IN pipe, over
// every present host controller; 0 when no port carries it.
std::uint16_t GetUsbReadPacketSize(std::u16string_view instanceId);
// The same within one hub (by name, without "\\.\") and the hubs below it.
std::uint16_t FindInPacketSize(std::u16string_view hubName, std::u16string_view instanceId);

// How many searches through a device set (a port's device, a printing
// interface) and how many hub walks the process has made; a USB request
// costs six searches and one walk.
struct DiscoveryCounts {
    std::uint64_t deviceSets = 0;
    std::uint64_t hubWalks = 0;
};
DiscoveryCounts ReadDiscoveryCounts();

// "USB\VID_%04X&PID_%04X\%s"; empty without a serial-number string.
std::u16string UsbIdentityText(std::uint16_t vid, std::uint16_t pid, std::u16string_view serial);

}  // namespace QzBidi::communications::win
