// The six firmware components: the package's version and part words, the
// part id of the update request, the entries of the printer's version table
// (component ids, high byte = part id), fwupdate's name string and the
// members of the printer's versions document behind the current version.
#include "firmware/vfx.h"

namespace firmware {

const std::array<FirmwareComponent, kComponentCount> kFirmwareComponents = {{
    {"main PCB firmware", 104, 151, 162, 1, 0x0100, 0x0100, 148, 0, 1},
    {"actuator firmware", 109, 168, 173, 2, 0x0200, 0x0203, 149, 1, 3},
    {"message data", 121, 179, 184, 3, 0x0300, 0x0300, 150, 4, 1},
    {"test print data", 132, 189, 204, 5, 0x0500, 0x0500, 152, 5, 1},
    {"head firmware", 139, 215, 224, 6, 0x0600, 0x0605, 153, 6, 6},
    {"LCD firmware", 145, 229, 239, 7, 0x0700, 0x0700, 154, 12, 1},
}};

const std::array<const char*, kPrinterVersionCount> kPrinterVersionKeys = {
    "main_pcb_firmware",       "actuator_pcb_firmware_1", "actuator_pcb_firmware_2", "actuator_pcb_firmware_3",
    "message_data",            "test_print_data",         "head_firmware_color_a",   "head_firmware_color_b",
    "head_firmware_white_a",   "head_firmware_white_b",   "head_firmware_special_a", "head_firmware_special_b",
    "lcd_firmware",
};

}  // namespace firmware
