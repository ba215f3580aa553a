// From a printer's port to its USB device: instance id, printing interface,
// presence, and opening the device for reading.
#include <atomic>
#include <stdexcept>

#include "bidi/ports.h"
#include "bidi/usb_discovery.h"

namespace QzBidi::communications::win {

namespace detail {
// The counter is defined once, in the setup API wrapper file. Each set built here adds one to it.
extern std::atomic<std::uint64_t> gDeviceSets;
}  // namespace detail

namespace {

constexpr char kPortNotFound[] = "GetUSBPrintDeviceInstanceID: USB Port not found.";
constexpr char kParentNotFound[] = "GetUSBPrintDeviceInstanceID: Parent not found.";
constexpr char16_t kPortNameProperty[] = u"PortName";

// Calls `found(set, interface)` at the first USB printing interface whose
// device instance id is `instanceId`; returns whether there was one.
template <class Found>
bool WithPrintInterface(std::u16string_view instanceId, Found&& found) {
    // Counted before the set is built, so a constructor that throws is counted as well.
    ++detail::gDeviceSets;
    // Only devices that expose the USB printing interface class are listed. Without DIGCF_PRESENT,
    // absent devices are included.
    const DeviceInformationSet set(&::win::GUID_DEVINTERFACE_USBPRINT, ::win::DIGCF_DEVICEINTERFACE);
    ::win::SP_DEVICE_INTERFACE_DATA data;
    for (::win::DWORD index = 0; DeviceInterface::Enumerate(set, ::win::GUID_DEVINTERFACE_USBPRINT, index, data);
         ++index) {
        DeviceInterface interfaceOf(set, data);
        const PropertyValue id = interfaceOf.GetDeviceInterfaceProperty(::win::DEVPKEY_Device_InstanceId);
        // The match is exact and case-sensitive. An interface without the instance-id property is
        // skipped.
        if (id.present && id.Text() == instanceId) {
            // Runs while `set` is still alive, so the callback may read other records of the same
            // set.
            found(set, interfaceOf);
            return true;
        }
    }
    return false;
}

}  // namespace

std::u16string GetUSBPrintDeviceInstanceID(std::u16string_view portName) {
    // Every device of every class, present or not, is searched for the port.
    ++detail::gDeviceSets;
    const DeviceInformationSet set(nullptr, ::win::DIGCF_ALLCLASSES);
    ::win::SP_DEVINFO_DATA data;
    for (::win::DWORD index = 0; DeviceInformation::Enumerate(set, index, data); ++index) {
        DeviceInformation device(set, data);
        const PropertyValue port = device.GetCustomDeviceProperty(kPortNameProperty);
        // Devices without a custom PortName property, or with a different port, are skipped.
        if (!port.present || port.Text() != portName) continue;
        const PropertyValue parent = device.GetDeviceProperty(::win::DEVPKEY_Device_Parent);
        // The first device whose port matches ends the search. If it has no parent, the function
        // throws rather than trying later devices.
        if (!parent.present) throw std::runtime_error(kParentNotFound);
        // The parent's instance id is what WithPrintInterface later compares against each USB
        // printing interface.
        return parent.Text();
    }
    throw std::runtime_error(kPortNotFound);
}

std::u16string GetPrinterUsbInstanceId(::win::HANDLE printer) {
    return GetUSBPrintDeviceInstanceID(GetPrinterPortName(printer));
}

std::u16string GetUsbPrintInterfacePath(std::u16string_view instanceId) {
    std::u16string path;
    const bool found = WithPrintInterface(
        instanceId, [&](const DeviceInformationSet&, DeviceInterface& found) { path = found.GetDetail(); });
    // Reuses the "port not found" message when no printing interface has the instance id.
    if (!found) throw std::runtime_error(kPortNotFound);
    return path;
}

std::unique_ptr<qz::usb::DeviceFile> OpenUsbPrintDevice(::win::HANDLE printer) {
    const std::u16string path = GetUsbPrintInterfacePath(GetPrinterUsbInstanceId(printer));
    std::uint32_t error = 0;
    std::unique_ptr<qz::usb::DeviceFile> device = qz::usb::DeviceFile::Open(path, &error);
    // A failed open passes the Win32 error code on as the library's error.
    if (!device) throw ErrorFromWin32(error);
    return device;
}

bool IsUsbDevicePresent(std::u16string_view instanceId) {
    bool present = false;
    WithPrintInterface(instanceId, [&](const DeviceInformationSet& set, DeviceInterface& found) {
        ::win::SP_DEVINFO_DATA data;
        found.GetDetail(&data);
        // The device record comes from GetDetail. The property must be a boolean with a non-zero
        // first byte to count as present.
        const PropertyValue flag = DeviceInformation(set, data).GetDeviceProperty(::win::DEVPKEY_Device_IsPresent);
        present = flag.present && flag.type == ::win::DEVPROP_TYPE_BOOLEAN && !flag.bytes.empty() &&
                  flag.bytes[0] != 0;
    });
    return present;
}

}  // namespace QzBidi::communications::win
