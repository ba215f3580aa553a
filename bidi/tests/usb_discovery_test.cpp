// USB device discovery against device-store fixtures: the port's device,
// presence, and the hub walk's packet size.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "bidi/usb_discovery.h"
#include "bidi_testing/usb_sim_fixture.h"
#include "platform_testing/temp_root.h"

namespace QzBidi::communications::win {
namespace {

using QzBidi::testing::kUsbInstanceId;
using QzBidi::testing::UsbPrinterStore;

std::string MessageOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

class UsbDiscoveryTest : public ::testing::Test {
protected:
    qz::usb::Device& Printer() { return store_.devices[0]; }
    // A device without printer node, on a port of `hub`.
    void AddDevice(qz::usb::Hub& hub, std::size_t port, const std::u16string& id, std::uint16_t pid,
                   std::vector<qz::usb::Pipe> pipes, std::u16string serial = u"S9") {
        qz::usb::Device d;
        d.instanceId = id;
        d.vid = 0x0A1B;
        d.pid = pid;
        d.serial = std::move(serial);
        d.languageIds = {0x0409};
        d.pipes = std::move(pipes);
        store_.devices.push_back(d);
        hub.ports.at(port - 1) = {qz::usb::HubPort::Kind::Device, id};
    }
    std::uint16_t Walk() {
        qz::usb::SaveStore(store_);
        return GetUsbReadPacketSize(kUsbInstanceId);
    }

    qz::testing::TempRoot root_;
    qz::usb::Store store_ = UsbPrinterStore();
};

TEST_F(UsbDiscoveryTest, PortNameLeadsToTheParentDeviceExactly) {
    qz::usb::SaveStore(store_);
    EXPECT_EQ(GetUSBPrintDeviceInstanceID(u"USB001"), kUsbInstanceId);
    EXPECT_EQ(MessageOf([] { GetUSBPrintDeviceInstanceID(u"usb001"); }),
              "GetUSBPrintDeviceInstanceID: USB Port not found.");
    EXPECT_EQ(GetUsbPrintInterfacePath(kUsbInstanceId), QzBidi::testing::kUsbInterfacePath);
    EXPECT_EQ(MessageOf([] { GetUsbPrintInterfacePath(u"USB\\VID_0A1B&PID_2C3D\\s1"); }),
              "GetUSBPrintDeviceInstanceID: USB Port not found.");

    Printer().noParent = true;
    qz::usb::SaveStore(store_);
    EXPECT_EQ(MessageOf([] { GetUSBPrintDeviceInstanceID(u"USB001"); }),
              "GetUSBPrintDeviceInstanceID: Parent not found.");
}

TEST_F(UsbDiscoveryTest, PresenceNeedsABooleanTrue) {
    struct Case {
        bool present;
        std::optional<::win::DEVPROPTYPE> type;
        bool expected;
    } cases[] = {
        {true, std::nullopt, true},
        {false, std::nullopt, false},
        {true, ::win::DEVPROP_TYPE_UINT32, false},
    };
    for (const Case& c : cases) {
        Printer().present = c.present;
        Printer().isPresentType = c.type;
        qz::usb::SaveStore(store_);
        EXPECT_EQ(IsUsbDevicePresent(kUsbInstanceId), c.expected) << c.present;
    }
    // No printing interface for the id: not present.
    EXPECT_FALSE(IsUsbDevicePresent(u"USB\\VID_0A1B&PID_2C3D\\S2"));
}

TEST_F(UsbDiscoveryTest, WalkTakesTheFirstInPipeOfTheMatchingDevice) {
    EXPECT_EQ(Walk(), 64);  // OUT 0x01 512 first, then IN 0x82 64
    Printer().pipes = {{0x81, 64}, {0x83, 512}};
    EXPECT_EQ(Walk(), 64);
    Printer().languageIds = {0x0409, 0x0407};  // the serial is asked under the first one
    EXPECT_EQ(Walk(), 64);
}

TEST_F(UsbDiscoveryTest, WalkFindsADeviceBehindTwoExternalHubs) {
    qz::usb::Hub outer{u"USB#HUB#outer", std::vector<qz::usb::HubPort>(2)};
    qz::usb::Hub inner{u"USB#HUB#inner", std::vector<qz::usb::HubPort>(7)};
    AddDevice(outer, 1, u"USB\\VID_0A1B&PID_0001\\X", 1, {{0x81, 512}});
    outer.ports[1] = {qz::usb::HubPort::Kind::Hub, inner.name};
    store_.hubs[0].ports[2] = {qz::usb::HubPort::Kind::Empty, {}};
    store_.hubs[0].ports[0] = {qz::usb::HubPort::Kind::Hub, outer.name};
    inner.ports[6] = {qz::usb::HubPort::Kind::Device, kUsbInstanceId};
    Printer().pipes = {{0x81, 256}};
    store_.hubs.push_back(outer);
    store_.hubs.push_back(inner);
    EXPECT_EQ(Walk(), 256);
}

TEST_F(UsbDiscoveryTest, WalkEndsWithZeroWhenNothingMatchesWithAnInPipe) {
    // The matching device has no IN pipe; an IN pipe elsewhere belongs to another device.
    Printer().pipes = {{0x01, 512}};
    AddDevice(store_.hubs[0], 4, u"USB\\VID_0A1B&PID_0002\\S9", 2, {{0x81, 512}});
    EXPECT_EQ(Walk(), 0);
    // Without a serial-number string no identity matches.
    Printer().pipes = {{0x81, 64}};
    Printer().serial.clear();
    EXPECT_EQ(Walk(), 0);
}

TEST_F(UsbDiscoveryTest, HubThatCannotBeOpenedIsSkipped) {
    // The first controller's root hub is not in the store: 0 for it; the
    // second controller's hub carries the printer.
    qz::usb::Controller lost{u"\\\\?\\pci#lost#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}", u"USB#ROOT_HUB#lost"};
    store_.controllers.insert(store_.controllers.begin(), lost);
    EXPECT_EQ(Walk(), 64);
}

TEST(UsbIdentity, FormatsVendorAndProductAsUpperCaseHex) {
    EXPECT_EQ(UsbIdentityText(0x0a1b, 0x2c3d, u"S1"), u"USB\\VID_0A1B&PID_2C3D\\S1");
    EXPECT_EQ(UsbIdentityText(0, 0xFFFF, u""), u"USB\\VID_0000&PID_FFFF\\");
}

}  // namespace
}  // namespace QzBidi::communications::win
