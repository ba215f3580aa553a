// The six firmware components: the package's version and part words, the
// part id of the update request and the entries of the printer's version
// table (component ids, high byte = part id).
#include "firmware/vfx.h"

namespace firmware {

const std::array<FirmwareComponent, kComponentCount> kFirmwareComponents = {{
    {"main PCB firmware", 104, 151, 162, 1, 0x0100, 0x0100},
    {"actuator firmware", 109, 168, 173, 2, 0x0200, 0x0203},
    {"message data", 121, 179, 184, 3, 0x0300, 0x0300},
    {"test print data", 132, 189, 204, 5, 0x0500, 0x0500},
    {"head firmware", 139, 215, 224, 6, 0x0600, 0x0605},
    {"LCD firmware", 145, 229, 239, 7, 0x0700, 0x0700},
}};

}  // namespace firmware
