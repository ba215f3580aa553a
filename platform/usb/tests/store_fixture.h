// A device store with two controllers, a device on the root hub, a device two
// hubs deep and an absent device without serial number or parent.
#pragma once

#include <fstream>
#include <string>

#include "platform/usb.h"
#include "platform_testing/temp_root.h"

namespace usbtest {

// Entry n of a hub's ports list is port n + 1, and null means an empty port, so ROOT1 has S1 on
// port 2, HUB-A on 3 and the absent PID_0003 device on 4. vid 6699 is 0x1A2B, and pipe address 129
// is 0x81, with the IN bit set. S2's first IN pipe is 131 at 64 bytes, ahead of 132 at 128, and S2
// overrides the IsPresent type with 7.
inline constexpr char kStoreJson[] = R"({
  "controllers": [
    { "path": "\\\\?\\pci#c1#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}", "root_hub": "ROOT1" },
    { "path": "\\\\?\\pci#c2#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}", "root_hub": "ROOT2" }
  ],
  "hubs": [
    { "name": "ROOT1", "ports": [ null, { "device": "USB\\VID_1A2B&PID_0001\\S1" },
                                  { "hub": "HUB-A" }, { "device": "USB\\VID_1A2B&PID_0003\\" } ] },
    { "name": "HUB-A", "ports": [ { "hub": "HUB-B" }, null ] },
    { "name": "HUB-B", "ports": [ null, null, { "device": "USB\\VID_1A2B&PID_0002\\S2" } ] },
    { "name": "ROOT2", "ports": [] }
  ],
  "devices": [
    { "instance_id": "USB\\VID_1A2B&PID_0001\\S1", "vid": 6699, "pid": 1, "serial": "S1",
      "language_ids": [1033], "present": true,
      "pipes": [ { "address": 129, "max_packet": 512 }, { "address": 2, "max_packet": 512 } ],
      "printer": { "port_name": "USB001",
                   "interface_path": "\\\\?\\usb#vid_1a2b&pid_0001#s1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}",
                   "endpoint": "USB001.sock" } },
    { "instance_id": "USB\\VID_1A2B&PID_0002\\S2", "vid": 6699, "pid": 2, "serial": "S2",
      "language_ids": [1033, 1031], "present": true,
      "pipes": [ { "address": 2, "max_packet": 64 }, { "address": 131, "max_packet": 64 },
                 { "address": 132, "max_packet": 128 } ],
      "printer": { "port_name": "USB002",
                   "interface_path": "\\\\?\\usb#vid_1a2b&pid_0002#s2#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}",
                   "endpoint": "USB002.sock" },
      "is_present_type": 7 },
    { "instance_id": "USB\\VID_1A2B&PID_0003\\", "vid": 6699, "pid": 3, "present": false,
      "pipes": [ { "address": 129, "max_packet": 512 } ],
      "printer": { "port_name": "USB003",
                   "interface_path": "\\\\?\\usb#vid_1a2b&pid_0003#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}",
                   "endpoint": "USB003.sock" },
      "no_parent": true }
  ]
})";

// These must decode to the same text as the matching JSON strings; JSON doubles each backslash
// just as these C++ literals do.
inline constexpr char16_t kController1[] = u"\\\\?\\pci#c1#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}";
inline constexpr char16_t kS1[] = u"USB\\VID_1A2B&PID_0001\\S1";
inline constexpr char16_t kS2[] = u"USB\\VID_1A2B&PID_0002\\S2";
inline constexpr char16_t kS1Path[] = u"\\\\?\\usb#vid_1a2b&pid_0001#s1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// A fresh root holding the store above.
class StoreRoot {
public:
    // root_ is built before this body runs; the temporary stream writes the store and closes the
    // file at the end of the statement.
    StoreRoot() {
        std::ofstream(qz::usb::StoreDir() / "devices.json") << kStoreJson;
    }
    // Tests build expected file paths from this, such as a printer endpoint under path()/usb.
    const std::filesystem::path& path() const { return root_.path(); }

private:
    qz::testing::TempRoot root_;
};

}  // namespace usbtest
