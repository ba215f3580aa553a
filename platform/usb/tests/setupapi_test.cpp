/*
 * Runs the SetupDi enumeration and property calls against the fixture store the way callers use
 * them. Each property is fetched with a sizing call that must fail with ERROR_INSUFFICIENT_BUFFER,
 * then with a buffer of the reported size. The tests walk every device by its PortName to its
 * parent, list printing interfaces with their instance ids, detail paths and presence, pair
 * controller devices with their interfaces, and check the errors a caller can provoke. The
 * SetupApi fixture holds only a StoreRoot, so each test starts from the fixture store.
 */
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"  // with the device records: one REG_SZ for both
#include "store_fixture.h"
#include "win/setupapi.h"

namespace {

using namespace win;

// Keeps the reported type next to the unparsed bytes, so tests can check sizes and unusual types
// such as the fixture's 7.
struct Property {
    DEVPROPTYPE type = 0;
    std::vector<std::uint8_t> bytes;
};

// Whole UTF-16 units, cut at the first NUL or at the end of bytes.
std::u16string AsText(const std::vector<std::uint8_t>& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text.substr(0, text.find(u'\0'));
}

// The two-call protocol as callers use it; nullopt with the first call's
// error when that is not ERROR_INSUFFICIENT_BUFFER.
std::optional<Property> DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, const DEVPROPKEY& key,
                                       DWORD* error = nullptr) {
    Property p;
    DWORD required = 0;
    // The sizing call must fail, and its error is stored before the early return, so a caller
    // still learns ERROR_NOT_FOUND or the like when nullopt comes back.
    BOOL ok = SetupDiGetDevicePropertyW(set, &device, &key, &p.type, nullptr, 0, &required, 0);
    EXPECT_FALSE(ok);
    if (error) *error = GetLastError();
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    // The size from the sizing call fits the buffer exactly, so the second call must succeed.
    p.bytes.resize(required);
    EXPECT_TRUE(SetupDiGetDevicePropertyW(set, &device, &key, &p.type, p.bytes.data(), required, &required, 0));
    return p;
}

class SetupApi : public ::testing::Test {
protected:
    usbtest::StoreRoot root_;
};

// The port-to-device search: every device, its "PortName", then its parent.
TEST_F(SetupApi, PortNameLeadsToParent) {
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    std::vector<std::u16string> ports;
    std::optional<std::u16string> parentOfUsb001;
    DWORD parentErrorOfUsb003 = 0;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // The loop ends when SetupDiEnumDeviceInfo fails, which leaves ERROR_NO_MORE_ITEMS for the
    // check after the loop.
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        DWORD type = 0, required = 0;
        if (SetupDiGetCustomDevicePropertyW(set, &device, u"PortName", 0, &type, nullptr, 0, &required)) {
            ADD_FAILURE() << "a call without buffer succeeded";
            continue;
        }
        // Devices without a PortName fail the sizing call with some other error and are passed
        // over.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) continue;
        std::vector<std::uint8_t> value(required);
        ASSERT_TRUE(SetupDiGetCustomDevicePropertyW(set, &device, u"PortName", 0, &type, value.data(), required,
                                                    &required));
        EXPECT_EQ(type, REG_SZ);
        const std::u16string port = AsText(value);
        // The count includes the terminator, so "USB001" gives (6 + 1) * 2 = 14 bytes.
        EXPECT_EQ(required, (port.size() + 1) * 2);
        ports.push_back(port);
        if (port == u"USB001") {
            // The device carrying USB001 must report S1's instance id as its parent, typed as a
            // string.
            auto parent = DeviceProperty(set, device, DEVPKEY_Device_Parent);
            ASSERT_TRUE(parent);
            EXPECT_EQ(parent->type, DEVPROP_TYPE_STRING);
            parentOfUsb001 = AsText(parent->bytes);
        }
        // USB003 belongs to the device marked no_parent, so only the sizing call's error is kept.
        if (port == u"USB003") DeviceProperty(set, device, DEVPKEY_Device_Parent, &parentErrorOfUsb003);
    }
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    // Ports arrive in store order, one per printer entry.
    EXPECT_EQ(ports, (std::vector<std::u16string>{u"USB001", u"USB002", u"USB003"}));
    EXPECT_EQ(parentOfUsb001, usbtest::kS1);
    EXPECT_EQ(parentErrorOfUsb003, ERROR_NOT_FOUND);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
}

TEST_F(SetupApi, PrintingInterfaces) {
    // Without DIGCF_PRESENT, the interface of the absent third device is listed too.
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    struct Seen {
        std::u16string instanceId, path;
        DEVPROPTYPE presentType;
        std::uint8_t present;
    };
    std::vector<Seen> seen;
    SP_DEVICE_INTERFACE_DATA itf{};
    itf.cbSize = sizeof itf;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, i, &itf); ++i) {
        Seen s;
        DEVPROPTYPE type = 0;
        DWORD required = 0;
        // The instance id uses the same two-call pattern, but asked of the interface rather than
        // the device.
        ASSERT_FALSE(SetupDiGetDeviceInterfacePropertyW(set, &itf, &DEVPKEY_Device_InstanceId, &type, nullptr, 0,
                                                        &required, 0));
        ASSERT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        std::vector<std::uint8_t> id(required);
        ASSERT_TRUE(SetupDiGetDeviceInterfacePropertyW(set, &itf, &DEVPKEY_Device_InstanceId, &type, id.data(),
                                                       required, &required, 0));
        s.instanceId = AsText(id);

        // Detail: size query, then the record with its fixed size set.
        ASSERT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &itf, nullptr, 0, &required, nullptr));
        ASSERT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        std::vector<std::uint8_t> buffer(required);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        // cbSize takes the fixed record size, not the buffer length that required reported.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        // The detail call also fills device, which then serves the IsPresent query.
        ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &itf, detail, required, nullptr, &device));
        // The path text starts at byte 4, right after cbSize, so required is 4 plus the path's
        // UTF-16 bytes and terminator.
        s.path = AsText(std::vector<std::uint8_t>(buffer.begin() + 4, buffer.end()));
        EXPECT_EQ(required, 4 + (s.path.size() + 1) * 2);

        auto present = DeviceProperty(set, device, DEVPKEY_Device_IsPresent);
        ASSERT_TRUE(present);
        // IsPresent is one byte whatever type the store reports for it.
        ASSERT_EQ(present->bytes.size(), 1u);
        s.presentType = present->type;
        s.present = present->bytes[0];
        seen.push_back(s);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].instanceId, usbtest::kS1);
    EXPECT_EQ(seen[0].path, usbtest::kS1Path);
    EXPECT_EQ(seen[0].presentType, DEVPROP_TYPE_BOOLEAN);
    EXPECT_EQ(seen[0].present, DEVPROP_TRUE);
    EXPECT_EQ(seen[1].presentType, 7u);  // the store's override, reported as given
    EXPECT_EQ(seen[2].presentType, DEVPROP_TYPE_BOOLEAN);
    // The absent PID_0003 device reports a boolean false.
    EXPECT_EQ(seen[2].present, DEVPROP_FALSE);
    SetupDiDestroyDeviceInfoList(set);

    // Present ones only.
    set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    // With DIGCF_PRESENT the absent device drops out, leaving S1 and S2.
    DWORD count = 0;
    while (SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USBPRINT, count, &itf)) ++count;
    EXPECT_EQ(count, 2u);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApi, ControllersPairDevicesWithInterfaces) {
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_USB_HOST_CONTROLLER, nullptr, nullptr,
                                        DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    SP_DEVICE_INTERFACE_DATA itf{};
    itf.cbSize = sizeof itf;
    DWORD i = 0;
    for (; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        // Index i over the whole set and index 0 within device i must name the same interface,
        // compared through Reserved.
        ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USB_HOST_CONTROLLER, i, &itf));
        // The interface of device i belongs to device i.
        SP_DEVICE_INTERFACE_DATA own{};
        own.cbSize = sizeof own;
        ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, &device, &GUID_DEVINTERFACE_USB_HOST_CONTROLLER, 0, &own));
        EXPECT_EQ(own.Reserved, itf.Reserved);
    }
    // The store lists two controllers, so there are two devices and no interface at index 2.
    EXPECT_EQ(i, 2u);
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USB_HOST_CONTROLLER, 2, &itf));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApi, CallerFaults) {
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    SP_DEVINFO_DATA device{};
    // A cbSize one byte short of the record is refused.
    device.cbSize = sizeof device - 1;
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &device));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    device.cbSize = sizeof device;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &device));
    DEVPROPTYPE type;
    DWORD required;
    // Flags must be 0, so 1 is refused.
    EXPECT_FALSE(SetupDiGetDevicePropertyW(set, &device, &DEVPKEY_Device_InstanceId, &type, nullptr, 0, &required, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // For the name "Nope" the sizing call fails with ERROR_INVALID_DATA rather than
    // ERROR_INSUFFICIENT_BUFFER, so a two-call caller stops after the first call.
    EXPECT_FALSE(SetupDiGetCustomDevicePropertyW(set, &device, u"Nope", 0, nullptr, nullptr, 0, &required));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    // DIGCF_PRESENT alone, with no class and no DIGCF_ALLCLASSES, returns INVALID_HANDLE_VALUE.
    EXPECT_FALSE(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT) != INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    // A destroyed set counts as an invalid handle both for a second destroy and for further
    // enumeration.
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &device));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
