/*
 * Drives the hub and controller control codes against the fixture store through CreateFileW and
 * DeviceIoControl, and reads replies as raw little-endian bytes at fixed offsets rather than
 * through structure fields. The fixture's Open records each handle so TearDown can close it and
 * expect that close to succeed. Name, Connection and String wrap the three query shapes.
 * FindInPacketSize chains them into a depth-first walk from a root hub, through downstream hub
 * names, down to a device's pipes. The tests check node and connection records, string
 * descriptors, the walk, and the failures a caller can provoke.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace {

using namespace win;

// Copies sizeof(T) bytes with memcpy instead of casting, so odd offsets such as 27 or 31 can be
// read; the caller keeps offset plus sizeof(T) within the buffer.
template <typename T>
T At(const std::vector<std::uint8_t>& buffer, std::size_t offset) {
    T value;
    std::memcpy(&value, buffer.data() + offset, sizeof value);
    return value;
}

// Takes whole UTF-16 units from offset to the end, so an odd trailing byte is dropped, then cuts
// at the first NUL; with no NUL the whole tail is returned.
std::u16string TextAt(const std::vector<std::uint8_t>& buffer, std::size_t offset) {
    std::u16string text((buffer.size() - offset) / 2, u'\0');
    std::memcpy(text.data(), buffer.data() + offset, text.size() * 2);
    return text.substr(0, text.find(u'\0'));
}

class Hub : public ::testing::Test {
protected:
    // Closes every handle Open recorded, so a test that closes one itself must first pop it from
    // open_, as CallerFaults does.
    void TearDown() override {
        for (HANDLE h : open_) EXPECT_TRUE(CloseHandle(h));
    }

    // Failed opens are not recorded, so TearDown never sees INVALID_HANDLE_VALUE.
    HANDLE Open(std::u16string name) {
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) open_.push_back(h);
        return h;
    }
    HANDLE OpenHub(std::u16string name) { return Open(u"\\\\.\\" + name); }

    // A two-step name query: fixed part first, then the size it reports.
    std::u16string Name(HANDLE h, DWORD code, std::uint32_t port, std::size_t fixed, std::size_t lengthAt,
                        std::size_t nameAt) {
        // The port goes in the first four bytes, and the first reply carries the full size at
        // lengthAt: the root hub name uses fixed 6 with the length at 0 and the name at 4, and a
        // downstream hub name uses fixed 10 with the length at 4 and the name at 8.
        std::vector<std::uint8_t> buffer(fixed, 0);
        std::memcpy(buffer.data(), &port, 4);
        DWORD returned = 0;
        EXPECT_TRUE(DeviceIoControl(h, code, buffer.data(), DWORD(fixed), buffer.data(), DWORD(fixed), &returned, nullptr));
        const auto needed = At<std::uint32_t>(buffer, lengthAt);
        EXPECT_GE(needed, fixed);
        // assign wipes the first reply, so the port must be written again before the second call.
        buffer.assign(needed, 0);
        std::memcpy(buffer.data(), &port, 4);
        EXPECT_TRUE(DeviceIoControl(h, code, buffer.data(), needed, buffer.data(), needed, &returned, nullptr));
        EXPECT_EQ(returned, needed);
        return TextAt(buffer, nameAt);
    }

    // Offsets the tests read from the returned record: 12 and 14 hold the vendor and product ids,
    // 20 the serial string index, 24 is nonzero for a hub, 27 the pipe count, 31 the connection
    // status, and from 35 there is one 11-byte entry per pipe with its address at +2 and its
    // packet size at +4.
    std::vector<std::uint8_t> Connection(HANDLE h, std::uint32_t port) {
        std::vector<std::uint8_t> buffer(sizeof(USB_NODE_CONNECTION_INFORMATION_EX), 0);
        std::memcpy(buffer.data(), &port, 4);
        DWORD returned = 0;
        EXPECT_TRUE(DeviceIoControl(h, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, buffer.data(), 365,
                                    buffer.data(), 365, &returned, nullptr));
        // The reply grows with the pipe count, so two pipes give 35 + 22 = 57 bytes.
        EXPECT_EQ(returned, 35 + 11 * At<std::uint32_t>(buffer, 27));
        return buffer;
    }

    // One string descriptor's data (header included); empty when it fails.
    std::vector<std::uint8_t> String(HANDLE h, std::uint32_t port, std::uint8_t index, std::uint16_t language) {
        // 267 bytes is a 12-byte request header plus room for the 255 bytes asked for in the
        // length field at offset 10.
        std::vector<std::uint8_t> request(267, 0);
        std::memcpy(request.data(), &port, 4);
        // The high byte 3 selects a string descriptor and the low byte its index, where index 0
        // returns the language list; the language goes at offset 8.
        const std::uint16_t value = 0x0300 | index, length = 255;
        std::memcpy(&request[6], &value, 2);
        std::memcpy(&request[8], &language, 2);
        std::memcpy(&request[10], &length, 2);
        DWORD returned = 0;
        if (!DeviceIoControl(h, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, request.data(), 267, request.data(),
                             267, &returned, nullptr))
            return {};
        // Drops the 12-byte header, so the result starts with the descriptor's own length and type
        // bytes.
        return std::vector<std::uint8_t>(request.begin() + 12, request.begin() + returned);
    }

    // The hub walk: the first IN pipe's packet size of the device with this
    // identity, depth first.
    std::uint16_t FindInPacketSize(const std::u16string& hubName, const std::u16string& instanceId) {
        // Each hub opened here stays in open_ until TearDown, one handle per hub visited.
        HANDLE hub = OpenHub(hubName);
        if (hub == INVALID_HANDLE_VALUE) return 0;
        std::vector<std::uint8_t> node(76, 0);
        DWORD returned;
        EXPECT_TRUE(DeviceIoControl(hub, IOCTL_USB_GET_NODE_INFORMATION, node.data(), 76, node.data(), 76, &returned,
                                    nullptr));
        // node[6] holds the port count, and ports are numbered from 1, so ROOT1's four ports run
        // from 1 to 4.
        for (std::uint32_t port = 1; port <= node[6]; ++port) {
            auto info = Connection(hub, port);
            // Empty ports and absent devices both report something other than DeviceConnected, so
            // both are skipped.
            if (At<std::uint32_t>(info, 31) != DeviceConnected) continue;
            // A hub port recurses by the downstream hub's name; a zero from that subtree moves on
            // to the next port instead of ending the walk.
            if (info[24]) {
                auto size = FindInPacketSize(
                    Name(hub, IOCTL_USB_GET_NODE_CONNECTION_NAME, port, 10, 4, 8), instanceId);
                if (size) return size;
                continue;
            }
            std::u16string identity;
            // Only a nonzero serial index builds an identity, so a device without one keeps an
            // empty identity and cannot match a nonempty instanceId.
            if (info[20]) {
                auto languages = String(hub, port, 0, 0);
                EXPECT_GE(languages.size(), 4u);
                auto serial = String(hub, port, info[20], At<std::uint16_t>(languages, 2));
                char id[64];
                std::snprintf(id, sizeof id, "USB\\VID_%04X&PID_%04X\\", At<std::uint16_t>(info, 12),
                              At<std::uint16_t>(info, 14));
                identity = std::u16string(id, id + std::strlen(id)) + TextAt(serial, 2);
            }
            std::uint16_t size = 0;
            // The first pipe whose address has bit 0x80 set ends the scan: for S2, address 2 is
            // skipped and 131 (0x83) gives 64 before 132 can give 128.
            for (std::uint32_t p = 0; p < At<std::uint32_t>(info, 27) && !size; ++p)
                if (info[35 + 11 * p + 2] & 0x80) size = At<std::uint16_t>(info, 35 + 11 * p + 4);
            // Requiring a nonzero size means a matching device with no such pipe lets the walk go
            // on.
            if (identity == instanceId && size) return size;
        }
        return 0;
    }

    // Constructed before the test body runs, so the store file exists before any handle is opened.
    usbtest::StoreRoot root_;
    std::vector<HANDLE> open_;
};

// The 6-byte first buffer only has room for the size, which for ROOT1 is 4 + 6 * 2 = 16; the
// two-step Name then fetches the whole name.
TEST_F(Hub, ControllerNamesItsRootHub) {
    HANDLE controller = Open(usbtest::kController1);
    ASSERT_NE(controller, INVALID_HANDLE_VALUE);
    std::uint8_t first[6] = {};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(controller, IOCTL_USB_GET_ROOT_HUB_NAME, nullptr, 0, first, 6, &returned, nullptr));
    std::uint32_t needed;
    std::memcpy(&needed, first, 4);
    EXPECT_EQ(needed, 4u + 6 * 2);  // "ROOT1" and its terminator
    EXPECT_EQ(Name(controller, IOCTL_USB_GET_ROOT_HUB_NAME, 0, 6, 0, 4), u"ROOT1");
}

TEST_F(Hub, NodeAndConnectionRecords) {
    HANDLE hub = OpenHub(u"ROOT1");
    ASSERT_NE(hub, INVALID_HANDLE_VALUE);
    // Filled with 0xEE so that a port count of 4 can only come from the reply.
    std::vector<std::uint8_t> node(76, 0xEE);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(hub, IOCTL_USB_GET_NODE_INFORMATION, node.data(), 76, node.data(), 76, &returned, nullptr));
    EXPECT_EQ(returned, 76u);
    EXPECT_EQ(node[6], 4);

    // Port 2 holds S1: vendor 0x1A2B, product 1, and two 512-byte pipes, IN 0x81 and OUT 0x02,
    // with the second entry at 35 + 11 = 46.
    auto info = Connection(hub, 2);
    EXPECT_EQ(At<std::uint32_t>(info, 0), 2u);
    EXPECT_EQ(At<std::uint16_t>(info, 12), 0x1A2B);
    EXPECT_EQ(At<std::uint16_t>(info, 14), 0x0001);
    EXPECT_NE(info[20], 0);
    EXPECT_EQ(info[24], 0);
    EXPECT_EQ(At<std::uint32_t>(info, 27), 2u);
    EXPECT_EQ(At<std::uint32_t>(info, 31), DeviceConnected);
    EXPECT_EQ(info[35 + 2], 0x81);
    EXPECT_EQ(At<std::uint16_t>(info, 35 + 4), 512);
    EXPECT_EQ(info[46 + 2], 0x02);
    EXPECT_EQ(At<std::uint16_t>(info, 46 + 4), 512);

    EXPECT_EQ(At<std::uint32_t>(Connection(hub, 1), 31), NoDeviceConnected);  // empty
    EXPECT_EQ(At<std::uint32_t>(Connection(hub, 4), 31), NoDeviceConnected);  // absent device
    // Port 3 is HUB-A, flagged as a hub at offset 24 and named through the downstream name query.
    auto downstream = Connection(hub, 3);
    EXPECT_EQ(At<std::uint32_t>(downstream, 31), DeviceConnected);
    EXPECT_EQ(downstream[24], 1);
    EXPECT_EQ(Name(hub, IOCTL_USB_GET_NODE_CONNECTION_NAME, 3, 10, 4, 8), u"HUB-A");
}

TEST_F(Hub, StringDescriptors) {
    HANDLE hub = OpenHub(u"ROOT1");
    auto languages = String(hub, 2, 0, 0);
    ASSERT_EQ(languages.size(), 4u);
    EXPECT_EQ(languages[0], 4);
    EXPECT_EQ(languages[1], USB_STRING_DESCRIPTOR_TYPE);
    EXPECT_EQ(At<std::uint16_t>(languages, 2), 1033);
    auto info = Connection(hub, 2);
    // The serial "S1" makes a 6-byte descriptor: two header bytes plus two UTF-16 units.
    auto serial = String(hub, 2, info[20], 1033);
    ASSERT_EQ(serial.size(), 6u);
    EXPECT_EQ(serial[0], 6);
    EXPECT_EQ(TextAt(serial, 2), u"S1");
    EXPECT_TRUE(String(hub, 2, 9, 1033).empty());  // no such string
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
}

TEST_F(Hub, WalkReachesDeviceTwoHubsDeep) {
    // S2 sits two hubs deep: ROOT1 port 3, then HUB-A port 1, then HUB-B port 3.
    EXPECT_EQ(FindInPacketSize(u"ROOT1", usbtest::kS1), 512);
    EXPECT_EQ(FindInPacketSize(u"ROOT1", usbtest::kS2), 64);  // the first IN pipe decides
    // The PID_0003 device has no serial and is absent, so nothing matches and the walk returns 0.
    EXPECT_EQ(FindInPacketSize(u"ROOT1", u"USB\\VID_1A2B&PID_0003\\"), 0);
}

TEST_F(Hub, CallerFaults) {
    EXPECT_EQ(OpenHub(u"NOPE"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE hub = OpenHub(u"root1");  // names are not case-sensitive
    ASSERT_NE(hub, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> buffer(365, 0);
    DWORD returned;
    // Port 0 is below the 1-based range, and port 5 is above ROOT1's four ports.
    for (std::uint32_t port : {0u, 5u}) {
        std::memcpy(buffer.data(), &port, 4);
        EXPECT_FALSE(DeviceIoControl(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, buffer.data(), 365,
                                     buffer.data(), 365, &returned, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // 75 bytes is one short of the 76-byte node record.
    EXPECT_FALSE(DeviceIoControl(hub, IOCTL_USB_GET_NODE_INFORMATION, nullptr, 0, buffer.data(), 75, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(DeviceIoControl(hub, 0x220000, nullptr, 0, buffer.data(), 365, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

    HANDLE closed = OpenHub(u"ROOT2");
    ASSERT_TRUE(CloseHandle(closed));
    // Popped so that TearDown does not close this handle a second time.
    open_.pop_back();
    EXPECT_FALSE(DeviceIoControl(closed, IOCTL_USB_GET_NODE_INFORMATION, nullptr, 0, buffer.data(), 76, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A second close of the same handle fails.
    EXPECT_FALSE(CloseHandle(closed));
}

}  // namespace
