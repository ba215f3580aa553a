// The device-installation subset: device information sets built from the
// device store, their interfaces and properties.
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

// {36FC9E60-C465-11CF-8056-444553540000}: USB devices and controllers.
constexpr GUID kClassUsb = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {4D36E979-E325-11CE-BFC1-08002BE10318}: printers.
constexpr GUID kClassPrinter = {0x4D36E979, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// One device node of a set. Only printer nodes get a portName, and they get a parent unless the
// store marks the device noParent. A set presentType replaces the type reported for the IsPresent
// property, which is otherwise boolean.
struct Node {
    GUID classGuid;
    std::u16string instanceId;
    std::optional<std::u16string> parent;
    std::optional<std::u16string> portName;
    bool present = true;
    std::optional<DEVPROPTYPE> presentType;
};

// node is an index into the nodes of the same DeviceSet. instanceId is what the interface's
// InstanceId property answers: the path for a controller, and the owning device's instance id for
// a printer interface.
struct Interface {
    std::size_t node;
    GUID classGuid;
    std::u16string path;
    std::u16string instanceId;  // the InstanceId property
};

// The object an HDEVINFO handle points at. Callers see nodes through a 1-based DevInst and
// interfaces through a 1-based Reserved value, so zero never names an entry.
struct DeviceSet {
    std::vector<Node> nodes;
    std::vector<Interface> interfaces;
};

// Guards gSets. Every lookup, registration and destroy takes it.
std::mutex gMutex;
// Every set handed out and not yet destroyed. A handle that is not in it is refused.
std::set<DeviceSet*> gSets;

// Only the pointer value is compared, so INVALID_HANDLE_VALUE, null or a destroyed set all come
// back as null without being read.
DeviceSet* FindSet(HDEVINFO handle) {
    std::lock_guard lock(gMutex);
    auto* set = static_cast<DeviceSet*>(handle);
    return gSets.count(set) ? set : nullptr;
}

// Lets each error path set the last error and return FALSE in one statement.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// A USB-class node for a store device. It has no parent or port, and it carries the device's
// presence and presentType.
Node UsbNode(const qz::usb::Device& d) {
    Node n;
    n.classGuid = kClassUsb;
    n.instanceId = d.instanceId;
    n.present = d.present;
    n.presentType = d.isPresentType;
    return n;
}

// Four uppercase hex digits, most significant first; for example, 0x04B8 gives "04B8". Only shifts
// 12 down to 0 are used, so bits above 0xFFFF are dropped.
std::u16string Hex4(unsigned value) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string text;
    for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(value >> shift) & 0xF];
    return text;
}

// The printer node below a USB printing device.
Node PrinterNode(const qz::usb::Device& d, std::size_t index) {
    Node n;
    n.classGuid = kClassPrinter;
    // d.printer must be set. For vid 0x04B8, pid 0x0005, index 1 and port USB001, this gives
    // USBPRINT\VID_04B8&PID_0005\1&USB001.
    n.instanceId = u"USBPRINT\\VID_" + Hex4(d.vid) + u"&PID_" + Hex4(d.pid) + u"\\" +
                   qz::Utf8ToUtf16(std::to_string(index)) + u"&" + d.printer->portName;
    // Without a parent, a Parent property query on this node falls through to ERROR_NOT_FOUND.
    if (!d.noParent) n.parent = d.instanceId;
    n.portName = d.printer->portName;
    n.present = d.present;
    return n;
}

// With DIGCF_DEVICEINTERFACE, classGuid names an interface class, and each interface gets a node
// of its own. Otherwise classGuid names a setup class that filters nodes. A null classGuid only
// reaches here together with DIGCF_ALLCLASSES.
void Build(DeviceSet& set, const qz::usb::Store& store, const GUID* classGuid, DWORD flags) {
    const bool all = flags & DIGCF_ALLCLASSES;
    const bool presentOnly = flags & DIGCF_PRESENT;
    if (flags & DIGCF_DEVICEINTERFACE) {
        auto wanted = [&](const GUID& g) { return all || (classGuid && *classGuid == g); };
        // Controllers are listed whatever DIGCF_PRESENT says, because their nodes keep the default
        // present = true.
        if (wanted(GUID_DEVINTERFACE_USB_HOST_CONTROLLER))
            for (const auto& c : store.controllers) {
                Node n;
                n.classGuid = kClassUsb;
                n.instanceId = c.path;
                set.nodes.push_back(n);
                set.interfaces.push_back({set.nodes.size() - 1, GUID_DEVINTERFACE_USB_HOST_CONTROLLER, c.path, c.path});
            }
        if (wanted(GUID_DEVINTERFACE_USBPRINT))
            for (const auto& d : store.devices) {
                // Only devices with a printer get a USBPRINT interface. DIGCF_PRESENT drops the
                // unplugged ones.
                if (!d.printer || (presentOnly && !d.present)) continue;
                set.nodes.push_back(UsbNode(d));
                set.interfaces.push_back(
                    {set.nodes.size() - 1, GUID_DEVINTERFACE_USBPRINT, d.printer->interfacePath, d.instanceId});
            }
        return;
    }
    // All candidate nodes are built before filtering, so printer numbering counts every printer
    // device. If printer A is absent and printer B present, B is still numbered 2 under
    // DIGCF_PRESENT.
    std::vector<Node> nodes;
    for (const auto& c : store.controllers) {
        Node n;
        n.classGuid = kClassUsb;
        n.instanceId = c.path;
        nodes.push_back(n);
    }
    std::size_t printers = 0;
    for (const auto& d : store.devices) {
        nodes.push_back(UsbNode(d));
        // The pre-increment numbers printers from 1, and each printer node follows its USB device
        // node.
        if (d.printer) nodes.push_back(PrinterNode(d, ++printers));
    }
    for (Node& n : nodes) {
        if (presentOnly && !n.present) continue;
        // Only an exact class match passes unless DIGCF_ALLCLASSES is set. The kept order is
        // controllers first, then each device with its printer.
        if (!all && !(classGuid && *classGuid == n.classGuid)) continue;
        set.nodes.push_back(std::move(n));
    }
}

// Reserved must hold this set's address, as written by FillDevice, so data filled by another set
// is refused. DevInst is 1-based, and 0 or a value past the end gives null.
const Node* FindNode(DeviceSet& set, const SP_DEVINFO_DATA* device) {
    if (!device || device->cbSize != sizeof(SP_DEVINFO_DATA)) return nullptr;
    if (device->Reserved != reinterpret_cast<std::uintptr_t>(&set)) return nullptr;
    if (device->DevInst == 0 || device->DevInst > set.nodes.size()) return nullptr;
    return &set.nodes[device->DevInst - 1];
}

// Reserved is the 1-based interface index written by SetupDiEnumDeviceInterfaces. A value of 0 or
// one past the end gives null.
const Interface* FindInterface(DeviceSet& set, const SP_DEVICE_INTERFACE_DATA* data) {
    if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return nullptr;
    if (data->Reserved == 0 || data->Reserved > set.interfaces.size()) return nullptr;
    return &set.interfaces[data->Reserved - 1];
}

void FillDevice(DeviceSet& set, std::size_t index, SP_DEVINFO_DATA* device) {
    device->ClassGuid = set.nodes[index].classGuid;
    // The stored index is one higher than the vector index, which keeps 0 free as the invalid
    // value that FindNode rejects.
    device->DevInst = static_cast<std::uint32_t>(index + 1);
    device->Reserved = reinterpret_cast<std::uintptr_t>(&set);
}

// The UTF-16 code units followed by a zero terminator. "USB" takes 8 bytes, and an empty text
// takes 2.
std::vector<std::uint8_t> StringBytes(std::u16string_view text) {
    std::vector<std::uint8_t> bytes((text.size() + 1) * sizeof(char16_t), 0);
    std::memcpy(bytes.data(), text.data(), text.size() * sizeof(char16_t));
    return bytes;
}

// The size protocol: the needed size always; the bytes only into a buffer
// that holds them.
BOOL Answer(const std::vector<std::uint8_t>& value, std::uint8_t* buffer, DWORD size, DWORD* required) {
    if (required) *required = static_cast<DWORD>(value.size());
    // A null buffer with size 0 is a size query. It still reports the size in *required but
    // returns FALSE.
    if (!buffer || size < value.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, value.data(), value.size());
    SetLastError(0);
    return 1;
}

}  // namespace

// The enumerator and window arguments are ignored. A null class is only allowed with
// DIGCF_ALLCLASSES.
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const char16_t*, void*, DWORD flags) {
    if (!classGuid && !(flags & DIGCF_ALLCLASSES)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    qz::usb::Store store;
    try {
        // The store is read again on every call, so a set is a snapshot and later store changes
        // show only in new sets.
        store = qz::usb::LoadStore();
    } catch (const std::exception& e) {
        qz::NoteErrorDetail(ERROR_INVALID_DATA, e.what());
        SetLastError(ERROR_INVALID_DATA);
        return INVALID_HANDLE_VALUE;
    }
    // The caller owns the set until SetupDiDestroyDeviceInfoList. It is registered only once it is
    // fully built, so no lookup sees it half made.
    auto* set = new DeviceSet;
    Build(*set, store, classGuid, flags);
    std::lock_guard lock(gMutex);
    gSets.insert(set);
    SetLastError(0);
    return set;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
    std::lock_guard lock(gMutex);
    auto* set = static_cast<DeviceSet*>(handle);
    // The set is removed under the lock before it is deleted, so a second destroy of the same
    // handle fails with ERROR_INVALID_HANDLE.
    if (!gSets.erase(set)) return Fail(ERROR_INVALID_HANDLE);
    delete set;
    return 1;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, SP_DEVINFO_DATA* device) {
    DeviceSet* set = FindSet(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    if (!device || device->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    // The index is 0-based, and ERROR_NO_MORE_ITEMS is the normal end of an enumeration loop.
    if (index >= set->nodes.size()) return Fail(ERROR_NO_MORE_ITEMS);
    FillDevice(*set, index, device);
    SetLastError(0);
    return 1;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO handle, SP_DEVINFO_DATA* device, const GUID* interfaceClass,
                                 DWORD index, SP_DEVICE_INTERFACE_DATA* data) {
    DeviceSet* set = FindSet(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    if (!interfaceClass) return Fail(ERROR_INVALID_PARAMETER);
    if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    std::optional<std::size_t> onlyNode;
    if (device) {
        // A device argument limits the search to that node's interfaces, and it must have been
        // filled by this same set.
        if (!FindNode(*set, device)) return Fail(ERROR_INVALID_PARAMETER);
        onlyNode = device->DevInst - 1;
    }
    DWORD seen = 0;
    for (std::size_t i = 0; i < set->interfaces.size(); ++i) {
        const Interface& itf = set->interfaces[i];
        if (!(itf.classGuid == *interfaceClass) || (onlyNode && itf.node != *onlyNode)) continue;
        // index counts only matching interfaces. With [controller, printer, printer], USBPRINT
        // index 1 picks the third entry, and Reserved becomes 3.
        if (seen++ != index) continue;
        data->InterfaceClassGuid = itf.classGuid;
        // An interface is marked active only while its node is present.
        data->Flags = set->nodes[itf.node].present ? SPINT_ACTIVE : 0;
        data->Reserved = i + 1;
        SetLastError(0);
        return 1;
    }
    return Fail(ERROR_NO_MORE_ITEMS);
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO handle, SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                      DWORD* required, SP_DEVINFO_DATA* device) {
    DeviceSet* set = FindSet(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    const Interface* itf = FindInterface(*set, data);
    if (!itf) return Fail(ERROR_INVALID_PARAMETER);
    if (device && device->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    if (!detail && detailSize != 0) return Fail(ERROR_INVALID_USER_BUFFER);
    if (detail && detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return Fail(ERROR_INVALID_USER_BUFFER);

    // The fixed part up to DevicePath plus the path and its terminator. A path of 10 code units
    // needs the offset plus 22 bytes.
    const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                            (itf->path.size() + 1) * sizeof(char16_t));
    if (required) *required = needed;
    // The device data is filled before the buffer check, so a size query also returns it.
    if (device) FillDevice(*set, itf->node, device);
    // Passing detail as null with a size of 0 is the size query. In that case *required is set and
    // the call fails with ERROR_INSUFFICIENT_BUFFER.
    if (!detail || detailSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    auto* path = reinterpret_cast<std::uint8_t*>(detail) + offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
    const auto bytes = StringBytes(itf->path);
    std::memcpy(path, bytes.data(), bytes.size());
    SetLastError(0);
    return 1;
}

BOOL SetupDiGetDevicePropertyW(HDEVINFO handle, SP_DEVINFO_DATA* device, const DEVPROPKEY* key,
                               DEVPROPTYPE* type, std::uint8_t* buffer, DWORD bufferSize, DWORD* required,
                               DWORD flags) {
    DeviceSet* set = FindSet(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    if (flags != 0) return Fail(ERROR_INVALID_FLAGS);
    if (!key || !type) return Fail(ERROR_INVALID_PARAMETER);
    if (!buffer && bufferSize != 0) return Fail(ERROR_INVALID_USER_BUFFER);
    const Node* node = FindNode(*set, device);
    if (!node) return Fail(ERROR_INVALID_PARAMETER);

    auto same = [key](const DEVPROPKEY& k) { return k.fmtid == key->fmtid && k.pid == key->pid; };
    // InstanceId is always answered. Parent is answered only for nodes that have one, and
    // otherwise the lookup falls through to ERROR_NOT_FOUND.
    if (same(DEVPKEY_Device_InstanceId)) {
        *type = DEVPROP_TYPE_STRING;
        return Answer(StringBytes(node->instanceId), buffer, bufferSize, required);
    }
    if (same(DEVPKEY_Device_Parent) && node->parent) {
        *type = DEVPROP_TYPE_STRING;
        return Answer(StringBytes(*node->parent), buffer, bufferSize, required);
    }
    if (same(DEVPKEY_Device_IsPresent)) {
        *type = node->presentType.value_or(DEVPROP_TYPE_BOOLEAN);
        // The value is always one byte, while the reported type comes from the store's presentType
        // when that is set.
        return Answer({node->present ? DEVPROP_TRUE : DEVPROP_FALSE}, buffer, bufferSize, required);
    }
    return Fail(ERROR_NOT_FOUND);
}

BOOL SetupDiGetDeviceInterfacePropertyW(HDEVINFO handle, SP_DEVICE_INTERFACE_DATA* data, const DEVPROPKEY* key,
                                        DEVPROPTYPE* type, std::uint8_t* buffer, DWORD bufferSize,
                                        DWORD* required, DWORD flags) {
    DeviceSet* set = FindSet(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    if (flags != 0) return Fail(ERROR_INVALID_FLAGS);
    if (!key || !type) return Fail(ERROR_INVALID_PARAMETER);
    if (!buffer && bufferSize != 0) return Fail(ERROR_INVALID_USER_BUFFER);
    const Interface* itf = FindInterface(*set, data);
    if (!itf) return Fail(ERROR_INVALID_PARAMETER);
    // This is the only interface property answered. For a printer interface it gives the device's
    // instance id, not the path.
    if (key->fmtid == DEVPKEY_Device_InstanceId.fmtid && key->pid == DEVPKEY_Device_InstanceId.pid) {
        *type = DEVPROP_TYPE_STRING;
        return Answer(StringBytes(itf->instanceId), buffer, bufferSize, required);
    }
    return Fail(ERROR_NOT_FOUND);
}

BOOL SetupDiGetCustomDevicePropertyW(HDEVINFO handle, SP_DEVINFO_DATA* device, const char16_t* name,
                                     DWORD flags, DWORD* regDataType, std::uint8_t* buffer, DWORD bufferSize,
                                     DWORD* required) {
    DeviceSet* set = FindSet(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    // Any bit other than bit 0 is refused.
    if (flags & ~1u) return Fail(ERROR_INVALID_FLAGS);  // only "merge multi-strings"
    if (!name) return Fail(ERROR_INVALID_PARAMETER);
    if (!buffer && bufferSize != 0) return Fail(ERROR_INVALID_USER_BUFFER);
    const Node* node = FindNode(*set, device);
    if (!node) return Fail(ERROR_INVALID_PARAMETER);
    // The name is compared case-insensitively. An unknown name and a node without a port both give
    // ERROR_INVALID_DATA, not ERROR_NOT_FOUND.
    if (!qz::EqualsNoCase(name, u"PortName") || !node->portName) return Fail(ERROR_INVALID_DATA);
    if (regDataType) *regDataType = REG_SZ;
    return Answer(StringBytes(*node->portName), buffer, bufferSize, required);
}

}  // namespace win
