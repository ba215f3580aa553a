#include "hostcommon/settings_keys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "hostcommon/settings.h"
#include "imgproc/page_controls.h"
#include "imgproc/rasterprep.h"
#include "joblang/joblang.h"

namespace hostcommon {
namespace {

template <typename T>
constexpr KeyType NumberType() {
    if constexpr (std::is_same_v<T, std::int32_t>) return KeyType::kInt32;
    if constexpr (std::is_same_v<T, std::uint8_t>) return KeyType::kUint8;
    if constexpr (std::is_same_v<T, std::uint16_t>) return KeyType::kUint16;
    if constexpr (std::is_same_v<T, std::uint32_t>) return KeyType::kUint32;
    if constexpr (std::is_same_v<T, float>) return KeyType::kFloat;
}

template <typename T>
using FieldType = std::remove_cvref_t<T>;

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// The low 8 and 16 bits of a value go into a byte or a BE16 of a command.
constexpr std::int64_t kByte = 0xFF;
constexpr std::int64_t kBe16 = 0xFFFF;
// White percentages are scaled by 65280 / capacity in signed 32 bits at
// open: a larger one overflows.
constexpr std::int64_t kWhitePercentMax = kInt32Max / 65280;
// The largest white capacity of the print mode table (its rows without white).
constexpr std::int64_t kCapacityMax = 9999;
// A choke radius is sent (across) in a byte of the driver settings command;
// the window holds 2r + 1 lines of every plane.
constexpr std::int64_t kChokeRadiusMax = kByte;

// A numeric field with its range; ANY: every value of its C type, for the
// fields the library does not interpret or fills itself at open.
#define QZ_NUMBER(record, Struct, key, field, low, high)                                          \
    SettingsKey {                                                                              \
        key, NumberType<FieldType<decltype(std::declval<Struct&>().field)>>(), record,         \
            offsetof(Struct, field), sizeof(std::declval<Struct&>().field), low, high          \
    }
#define QZ_ANY(record, Struct, key, field)                                                     \
    QZ_NUMBER(record, Struct, key, field,                                                      \
              std::numeric_limits<FieldType<decltype(std::declval<Struct&>().field)>>::lowest(), \
              std::numeric_limits<FieldType<decltype(std::declval<Struct&>().field)>>::max())
// A character-array field.
#define QZ_TEXT(record, Struct, key, field, type) \
    SettingsKey { key, type, record, offsetof(Struct, field), sizeof(std::declval<Struct&>().field) }

#define JOB(field, low, high) QZ_NUMBER(Record::kJob, YMJobParam, "job." #field, field, low, high)
#define JOB_ANY(field) QZ_ANY(Record::kJob, YMJobParam, "job." #field, field)
#define JOB_FLAG(field) JOB(field, 0, 1)
#define JOB_TEXT(field, type) QZ_TEXT(Record::kJob, YMJobParam, "job." #field, field, type)
#define PRINT(field, low, high) QZ_NUMBER(Record::kPrint, YMPrintParam, "print." #field, field, low, high)
#define PRINT_ANY(field) QZ_ANY(Record::kPrint, YMPrintParam, "print." #field, field)
#define PRINT_FLAG(field) PRINT(field, 0, 1)
#define PRINT_TEXT(field) QZ_TEXT(Record::kPrint, YMPrintParam, "print." #field, field, KeyType::kBytes)
#define PC_INFO_PART(key, field) \
    QZ_ANY(Record::kPrint, YMPrintParam, "print.hostInfo.pcInfo." key, hostInfo.pcInfo.field)

// Ranges: what the library takes without failing or wrapping a value, what
// the printer's commands carry, and what the driver's settings allow.
const SettingsKey kKeys[] = {
    JOB(inkSelect, 0, 4),  // 4: no colour planes, as 1
    JOB(extraInk, 0, 4),
    JOB_TEXT(platen.name, KeyType::kAnsiText),
    JOB(platen.width, 1, kBe16),  // 1/600 inch, BE16 in the platen command
    JOB(platen.height, 1, kBe16),
    JOB(platen.xOffset, -0x8000, 0x7FFF),  // two's complement BE16
    JOB(platen.yOffset, -0x8000, 0x7FFF),
    JOB_FLAG(platenHeightSet),
    JOB(platenHeight, 0, 7),  // sent as "A"-"H"
    JOB(compression, 0, 2),
    JOB(compressionLimit, 0, 100),  // percent of the raw line
    JOB(copies, 0, 999),            // the print count command caps at 999
    JOB_TEXT(reservedName, KeyType::kAnsiText),
    JOB_TEXT(jobName, KeyType::kAnsiText),
    JOB_FLAG(headMoveMode),
    JOB_ANY(reserved344),
    JOB_FLAG(uniDirectional),
    JOB_FLAG(streamMode),
    JOB_FLAG(streamMode2),
    JOB_FLAG(whiteBlocks),
    JOB_FLAG(backgroundBlack),
    JOB_FLAG(colorMultiplePass),
    JOB(doublePrinting, 0, 3),
    JOB(finishingFluid, 0, 3),  // the ink curve's row
    JOB_FLAG(altStartFlags),
    JOB(withRoll, 0, 2),  // 2 roll, 0 platen

    PRINT(resolution.xMode, 0, 4),
    PRINT(resolution.yMode, 0, 4),
    PRINT_FLAG(highQuality),
    PRINT_FLAG(inkType),
    PRINT(outputTarget, 0, 2),
    PRINT_FLAG(autoSetting),
    PRINT_FLAG(white.whiteUsed),
    PRINT(white.optionValue, 0, kByte),
    PRINT(white.inkSetCode, 0, 3),  // 0 reads as 1
    PRINT(white.chokeX, 0, kChokeRadiusMax),
    PRINT(white.chokeY, 0, kChokeRadiusMax),
    PRINT_FLAG(white.chokeOn),
    PRINT(white.maskLevel, 0, 40),
    PRINT(white.mask, 0, 5),
    PRINT(white.passCount, 0, kByte),
    PRINT(white.highlight, 0, 13),
    PRINT_ANY(white.whiteScale),  // set at open
    PRINT_ANY(white.minWhiteScale),
    PRINT_ANY(white.whiteLevels),
    PRINT(white.maxWhite, 0, kCapacityMax),
    PRINT(white.minWhiteness, 0, 6),
    PRINT(white.passMode, 2, 4),
    PRINT_ANY(white.whiteCapacity),  // set at open
    PRINT_FLAG(white.whiteMargin),
    PRINT_FLAG(white.ecoMode),
    PRINT_FLAG(white.nonBleed),
    PRINT_FLAG(white.fastMode),
    PRINT(white.whiteEnhance, 0, 24),  // half steps
    PRINT(white.antiblurWidth, 0, 3),
    PRINT(white.antiblurX, 0, kChokeRadiusMax),
    PRINT(white.antiblurY, 0, kChokeRadiusMax),
    PRINT(white.chokeWhite, 0, kWhitePercentMax),
    PRINT_FLAG(transparentColorOn),
    PRINT(transparentColor, 0, 0xFFFFFF),  // 0x00BBGGRR
    PRINT(tolerance, 0, 51),               // the user's tolerance plus 1
    PRINT(saturation, 0, 40),
    PRINT(brightness, 0, 40),
    PRINT(contrast, 0, 40),
    PRINT_FLAG(whiteColorPause),
    PRINT(whiteColorPauseSpan, 0, 60),  // seconds
    PRINT_FLAG(twoLayerWhite),
    PRINT(twoLayerWhiteSpan, 0, 60),
    PRINT(cyanBalance, -5, 5),
    PRINT(magentaBalance, -5, 5),
    PRINT(yellowBalance, -5, 5),
    PRINT(blackBalance, -5, 5),
    PRINT(extraBalanceA, -5, 5),
    PRINT(extraBalanceB, -5, 5),
    PRINT_FLAG(naturalColor),
    PRINT(inkVolumeStep, 0, 9),
    PRINT_TEXT(calibrationPath),
    PRINT_TEXT(lutPath),
    PRINT_TEXT(improvePath),
    PRINT(inkLimit, 0, 400),
    PRINT_ANY(reserved988),
    PRINT(halftoneType, 0, 6),
    PRINT_FLAG(rawCalibrate),
    PRINT(inkLimitCurve, 0, 1000),  // 1 to 1000; 0 where the automatic setting fills it
    PRINT_ANY(reserved1004),
    PRINT_FLAG(blackOff),
    PRINT(transferMode, 0, 2),
    PRINT_TEXT(transferPath),
    PRINT_FLAG(whiteCurveMode),
    PRINT_FLAG(rawInput),
    PRINT(rawWidth, 0, static_cast<std::int64_t>(joblang::kRasterLineDotsMax)),  // wider lines are cropped
    PRINT(rawLineCount, 0, rasterprep::kRawPageLines),
    PRINT_TEXT(rawPath),
    PRINT_FLAG(bh13TableFromFile),
    PRINT_TEXT(bh13TablePath),
    PRINT(planeMask, 0, 0x3F),  // bits 0-5 name planes
    PRINT(dotSizeMask, 0, 7),   // bits 0-2 name dot sizes
    PRINT_ANY(hostInfo.sourceKind),
    PRINT_ANY(hostInfo.hostVersion),
    PRINT_ANY(hostInfo.secondVersion),
    PRINT_ANY(hostInfo.uiVersion),
    PC_INFO_PART("serverFlag", serverFlag),
    PC_INFO_PART("osMajor", osMajor),
    PC_INFO_PART("osMinor", osMinor),
    QZ_TEXT(Record::kPrint, YMPrintParam, "print.hostInfo.pcInfo.cpuName", hostInfo.pcInfo.cpuName,
            KeyType::kBytes),
    PC_INFO_PART("totalPhysMB", totalPhysMb),
    PC_INFO_PART("availPhysMB", availPhysMb),
    PC_INFO_PART("availVirtMB", availVirtMb),

    {"host.bandHeight", KeyType::kBandHeight, Record::kHost, 0, 0, 1, kInt32Max},
    {"host.entry", KeyType::kEntry, Record::kHost, 0, 0},
    {"host.background", KeyType::kBackground, Record::kHost, 0, 0},
    {"host.blankBands", KeyType::kBlankBands, Record::kHost, 0, 0, 0, 1},
    // Stored in a byte of the transfer file's header.
    {"host.resolutionCode", KeyType::kHostInt32, Record::kHost, offsetof(HostOptions, resolutionCode),
     sizeof(std::int32_t), 0, kByte},
    {"host.platenIndex", KeyType::kHostInt32, Record::kHost, offsetof(HostOptions, platenIndex),
     sizeof(std::int32_t), 0, kByte},
};

#undef PC_INFO_PART
#undef PRINT_TEXT
#undef PRINT_FLAG
#undef PRINT_ANY
#undef PRINT
#undef JOB_TEXT
#undef JOB_FLAG
#undef JOB_ANY
#undef JOB
#undef QZ_TEXT
#undef QZ_ANY
#undef QZ_NUMBER

}  // namespace

std::span<const SettingsKey> SettingsKeys() { return kKeys; }

const SettingsKey* FindKey(std::string_view name) {
    const auto it = std::find_if(std::begin(kKeys), std::end(kKeys),
                                 [&](const SettingsKey& k) { return k.name == name; });
    return it == std::end(kKeys) ? nullptr : &*it;
}

std::string TypeName(const SettingsKey& key) {
    switch (key.type) {
    case KeyType::kInt32: return "int32";
    case KeyType::kUint8: return "uint8";
    case KeyType::kUint16: return "uint16";
    case KeyType::kUint32: return "uint32";
    case KeyType::kFloat: return "float";
    case KeyType::kAnsiText: return "text[" + std::to_string(key.size) + "]";
    case KeyType::kBytes: return "bytes[" + std::to_string(key.size) + "]";
    case KeyType::kBandHeight:
    case KeyType::kHostInt32: return "int32";
    case KeyType::kEntry: return "rgb|rgba";
    case KeyType::kBackground: return "r,g,b";
    case KeyType::kBlankBands: return "0|1";
    }
    return "?";
}

bool IsRangedNumber(const SettingsKey& key) {
    switch (key.type) {
    case KeyType::kAnsiText:
    case KeyType::kBytes:
    case KeyType::kEntry:
    case KeyType::kBackground: return false;
    default: return true;
    }
}

std::string RangeText(const SettingsKey& key) {
    if (!IsRangedNumber(key)) return "-";
    return std::to_string(key.low) + " to " + std::to_string(key.high);
}

}  // namespace hostcommon
