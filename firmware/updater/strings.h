// String ids of the firmware updater's tables,
// resources/fwupdate/strings/<language id>.txt; each table holds every id
// below. The comments give the English text, shortened.
//
// Include this file as "firmware/updater/strings.h".
#pragma once

#include <cstdint>

namespace fwupdate {

// Program, sheet and About box.
inline constexpr std::uint32_t IDS_ABOUT_MENU = 101;  // "About QZK-8n Firmware Update..."
inline constexpr std::uint32_t IDS_ALREADY_RUNNING = 137;  // "QZK-8n Firmware Update has already started."
inline constexpr std::uint32_t IDS_ABOUT_VERSION = 145;  // "QZK-8n Firmware Update ver 4.1.0"
inline constexpr std::uint32_t IDS_ABOUT_NOTICE = 146;  // "Copyright (C) The QZK-8n developers"

// Package page (183).
inline constexpr std::uint32_t IDS_SELECT_FILE = 107;  // "Select the Firmware Update Data (*.vfx)."
inline constexpr std::uint32_t IDS_BROWSE = 140;  // "Browse..."
inline constexpr std::uint32_t IDS_SELECT_VFX = 147;  // "Select the QZK-8n VFX file."

// Warning page (106).
inline constexpr std::uint32_t IDS_FIRST_VERSION = 102;  // "This wizard upgrades Printer firmware to %01x.%02x.%04x."
inline constexpr std::uint32_t IDS_FIRST_WARNING = 103;  // "Do not turn off the Printer nor pull out the connec..."
inline constexpr std::uint32_t IDS_FIRST_CHECK = 104;  // "Make sure to check the following points before you start:"
inline constexpr std::uint32_t IDS_FIRST_POINT_1 = 105;  // "1. Printer should be turned ON, and connected to PC..."
inline constexpr std::uint32_t IDS_FIRST_POINT_2 = 106;  // "2. Printer is NOT operating (printing, head cleaning, etc.)."
inline constexpr std::uint32_t IDS_FIRST_POINT_3 = 108;  // "3. Click "Next"."

// Printer page (156).
inline constexpr std::uint32_t IDS_PRINTER_STEP_1 = 112;  // "1. Select the Printer that you're going to update."
inline constexpr std::uint32_t IDS_PRINTER_HINT = 113;  // "If no Printer is listed below, confirm the connectio... "
inline constexpr std::uint32_t IDS_PRINTER_STEP_2 = 114;  // "2. Click "Next"."
inline constexpr std::uint32_t IDS_RESEARCH = 115;  // "Re-search Printer"
inline constexpr std::uint32_t IDS_NOT_SUPPORTED = 156;  // "Not supported by this model."

// List page (166).
inline constexpr std::uint32_t IDS_LIST_UPDATE = 109;  // "Start the update of the next firm."
inline constexpr std::uint32_t IDS_LIST_STEP = 110;  // "1. Click "Next" to update firmware."
inline constexpr std::uint32_t IDS_LIST_NOTE = 118;  // "<Note> After you click "Next", the message may show..."
inline constexpr std::uint32_t IDS_LIST_KEEP = 119;  // "The next firm does not update."
inline constexpr std::uint32_t IDS_LIST_RESTART = 139;  // "Be sure to turn OFF and ON the printer manually whe..."

// Restart page (169).
inline constexpr std::uint32_t IDS_UPDATING = 141;  // "Updating the firmware."
inline constexpr std::uint32_t IDS_UPDATING_WARNING = 142;  // "Update fails if you press "Next" while updating. "
inline constexpr std::uint32_t IDS_UPDATING_STEPS = 143;  // "Update is successfully finished when the Print Butto..."
inline constexpr std::uint32_t IDS_UPDATING_STANDBY = 144;  // "Update is successfully finished, the printer is tur..."
inline constexpr std::uint32_t IDS_CONFIRM = 151;  // "Confirm"

// Results on the finish page (154).
inline constexpr std::uint32_t IDS_RESULT_CONNECTION = 130;  // "Check Connection and try again. The wizard starts fr..."
inline constexpr std::uint32_t IDS_RESULT_SUCCESS = 133;  // "Firmware is successfully updated."
inline constexpr std::uint32_t IDS_RESULT_FAILED = 134;  // "The update procedures failed. Turn the power of pri..."
inline constexpr std::uint32_t IDS_RESULT_CURRENT = 136;  // "The version is already VFX data or above. No Update..."

// Component names, in component order.
inline constexpr std::uint32_t IDS_NAME_MAIN = 148;  // "Main PCB firmware"
inline constexpr std::uint32_t IDS_NAME_ACTUATOR = 149;  // "Actuator firmware"
inline constexpr std::uint32_t IDS_NAME_MESSAGE = 150;  // "Message data"
inline constexpr std::uint32_t IDS_NAME_TEST_PRINT = 152;  // "Test print data"
inline constexpr std::uint32_t IDS_NAME_HEAD = 153;  // "Head firmware"
inline constexpr std::uint32_t IDS_NAME_LCD = 154;  // "LCD firmware"

// Request results: retry warnings and failure texts.
inline constexpr std::uint32_t IDS_RETRY_BUSY = 155;  // "The printer is operating. After the operation stops,..."
inline constexpr std::uint32_t IDS_RETRY_PORT = 158;  // "A communication error has occurred. Retry the opera..."
inline constexpr std::uint32_t IDS_FAIL_OPERATE = 159;  // "The printer has failed to operate. Restart the prin..."
inline constexpr std::uint32_t IDS_FAIL_SETTING = 160;  // "The printer setting change has failed. Restart the..."
inline constexpr std::uint32_t IDS_FAIL_UNEXPECTED = 161;  // "An unexpected error has occurred. Restart the appli..."

// An update the printer may hold unapplied: the way to its restart.
inline constexpr std::uint32_t IDS_UPDATE_MAY_BE_HELD = 162;  // "The printer received the firmware update but did..."
inline constexpr std::uint32_t IDS_UPDATE_STILL_HELD = 163;  // "The printer may still hold the firmware update: i..."
inline constexpr std::uint32_t IDS_UPDATE_HELD_EARLIER = 164;  // "The printer may hold a firmware update it receiv..."

}  // namespace fwupdate
