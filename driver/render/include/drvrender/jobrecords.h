// Job building: the two records the image library opens a page with, made
// from the document's private device mode. The rendering plug-in builds them
// at a page's first band; qzrecords builds the same records for a device
// mode without printing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "drvcommon/oemdev.h"
#include "drvcommon/settingsrules.h"
#include "imgproc/rasterprep.h"

namespace drvrender {

// Codes of job building.
inline constexpr std::int32_t kMissingDriverFiles = -5;  // platen list, or a colour path too long
inline constexpr std::int32_t kNoMemory = -6;

// The built-in platens in 1/600 inch, indexed by YMJobSettings::platenCode.
inline constexpr std::array<PlatenEntry, 7> kBuiltInPlatens = {{
    {"16x21", 9600, 12600, -600, -591},
    {"16x18", 9600, 10800, -600, -600},
    {"14x16", 8400, 9600, 0, 0},
    {"10x12", 6000, 7200, 1200, 1200},
    {"7 x 8", 4200, 4800, 2100, 1800},
    {"24x24", 14400, 14400, -3000, -1169},
    {"18x22", 10800, 13200, -1200, -694},
}};

// The colour files the page takes when the developer override turns the
// automatic setting off and names none.
inline constexpr char kCalibrationHighRes[] = "QZK8nC_HR_SP.ymc";
inline constexpr char kCalibration[] = "QZK8nC_SP.ymc";
inline constexpr char kLookupTable[] = "QZK8nN_WCMYK.ymr";

// What the records take besides the device mode.
struct JobContext {
    std::string jobName;         // the document name as DocumentJobName keeps it
    std::int32_t platenId = 0;   // the last platen command, 200 and above
    std::u16string hostProgram;  // the program whose file version the job names
};

// ... and what the page start adds before the open.
struct OpenContext {
    JobContext job;
    std::int32_t copies = 1;     // the host's copy count; -1 when it could not be read
    std::string pluginDirectory; // an ANSI path (qz::AnsiPathOf) with its trailing separator; empty: none
};

// OEMDEV.resolution to the image library's x and y modes: 1 and 4 give
// (3, 3), 2 gives (3, 4), 3 gives (3, 0), anything else (0, 0).
RESOLUTION ResolutionModes(std::int32_t resolution);

// The values every record the plug-in builds carries whatever the device
// mode: the job's compression 1 with limit 99, head move mode 1 and white
// blocks 1; the white record's option value, choke and white margin 1; the
// print record's automatic setting 1, ink limit 180, reserved1004 1 and
// source kind 3. Hosts that make records of their own start from these.
void FixedJobValues(YMJobParam& job);
void FixedWhiteValues(YMWhiteParam& white);
void FixedPrintValues(YMPrintParam& print);

// The document name as the plug-in keeps it: Windows-1252, at most 128 bytes.
std::string DocumentJobName(std::u16string_view documentName);

// YMJobSettings from the device mode, each value first brought into its range
// (CheckedValue); byte fields take the int32's low byte.
YMJobSettings JobSettingsFrom(const OEMDEV& dev, std::string_view jobName);

// The records from the settings (after the settings rules).
YMJobParam BuildJobParam(const YMJobSettings& s);
YMPrintParam BuildPrintParam(const YMJobSettings& s, std::int32_t fileOutputPort,
                             std::u16string_view hostProgram);
YMWhiteParam BuildWhiteParam(const YMJobSettings& s);
YMHostInfo BuildHostInfo(const YMJobSettings& s, std::u16string_view hostProgram);

// maskLevel of the white record for mask 0-5; -1 for any other mask.
std::int32_t MaskLevel(std::int32_t mask);

// Whether the developer override block is in force for the renderer.
bool OverrideInForce(const OEMDEV& dev);
// The override block's values over the records (only when in force).
void ApplyOverride(const OEMDEV& dev, YMJobParam& job, YMPrintParam& print);

// The records from the device mode: settings, rules, records, override,
// platen height, platen list. 0; or the platen list's code, the records then
// holding everything but the listed platen.
std::int32_t BuildJobRecords(const OEMDEV& dev, const JobContext& context, YMJobParam& job,
                             YMPrintParam& print);

// The records exactly as the page opens the image library with them:
// BuildJobRecords, then the copy count, then (with autoSetting 0) the default
// colour paths in the plug-in's directory. 0 or a negative code; -5 also when
// a default colour path does not fit its 260-byte field.
std::int32_t BuildOpenRecords(const OEMDEV& dev, const OpenContext& context, YMJobParam& job,
                              YMPrintParam& print);

}  // namespace drvrender
