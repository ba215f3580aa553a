#include "hostcommon/settings_keys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "hostcommon/settings.h"
#include "imgproc/rasterprep.h"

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

// A numeric field, its key type taken from the field's C type.
#define QZ_NUMBER(record, Struct, key, field)                                                  \
    SettingsKey {                                                                              \
        key, NumberType<FieldType<decltype(std::declval<Struct&>().field)>>(), record,         \
            offsetof(Struct, field), sizeof(std::declval<Struct&>().field)                     \
    }
// A character-array field.
#define QZ_TEXT(record, Struct, key, field, type) \
    SettingsKey { key, type, record, offsetof(Struct, field), sizeof(std::declval<Struct&>().field) }

#define JOB(field) QZ_NUMBER(Record::kJob, YMJobParam, "job." #field, field)
#define JOB_TEXT(field, type) QZ_TEXT(Record::kJob, YMJobParam, "job." #field, field, type)
#define PRINT(field) QZ_NUMBER(Record::kPrint, YMPrintParam, "print." #field, field)
#define PRINT_TEXT(field) QZ_TEXT(Record::kPrint, YMPrintParam, "print." #field, field, KeyType::kBytes)
#define PC_INFO_PART(key, field) \
    QZ_NUMBER(Record::kPrint, YMPrintParam, "print.hostInfo.pcInfo." key, hostInfo.pcInfo.field)

const SettingsKey kKeys[] = {
    JOB(inkSelect),
    JOB(extraInk),
    JOB_TEXT(platen.name, KeyType::kAnsiText),
    JOB(platen.width),
    JOB(platen.height),
    JOB(platen.xOffset),
    JOB(platen.yOffset),
    JOB(platenHeightSet),
    JOB(platenHeight),
    JOB(compression),
    JOB(compressionLimit),
    JOB(copies),
    JOB_TEXT(reservedName, KeyType::kAnsiText),
    JOB_TEXT(jobName, KeyType::kAnsiText),
    JOB(headMoveMode),
    JOB(reserved344),
    JOB(uniDirectional),
    JOB(streamMode),
    JOB(streamMode2),
    JOB(whiteBlocks),
    JOB(backgroundBlack),
    JOB(colorMultiplePass),
    JOB(doublePrinting),
    JOB(finishingFluid),
    JOB(altStartFlags),
    JOB(withRoll),

    PRINT(resolution.xMode),
    PRINT(resolution.yMode),
    PRINT(highQuality),
    PRINT(inkType),
    PRINT(outputTarget),
    PRINT(autoSetting),
    PRINT(white.whiteUsed),
    PRINT(white.optionValue),
    PRINT(white.inkSetCode),
    PRINT(white.chokeX),
    PRINT(white.chokeY),
    PRINT(white.chokeOn),
    PRINT(white.maskLevel),
    PRINT(white.mask),
    PRINT(white.passCount),
    PRINT(white.highlight),
    PRINT(white.whiteScale),
    PRINT(white.minWhiteScale),
    PRINT(white.whiteLevels),
    PRINT(white.maxWhite),
    PRINT(white.minWhiteness),
    PRINT(white.passMode),
    PRINT(white.whiteCapacity),
    PRINT(white.whiteMargin),
    PRINT(white.ecoMode),
    PRINT(white.nonBleed),
    PRINT(white.fastMode),
    PRINT(white.whiteEnhance),
    PRINT(white.antiblurWidth),
    PRINT(white.antiblurX),
    PRINT(white.antiblurY),
    PRINT(white.chokeWhite),
    PRINT(transparentColorOn),
    PRINT(transparentColor),
    PRINT(tolerance),
    PRINT(saturation),
    PRINT(brightness),
    PRINT(contrast),
    PRINT(whiteColorPause),
    PRINT(whiteColorPauseSpan),
    PRINT(twoLayerWhite),
    PRINT(twoLayerWhiteSpan),
    PRINT(cyanBalance),
    PRINT(magentaBalance),
    PRINT(yellowBalance),
    PRINT(blackBalance),
    PRINT(extraBalanceA),
    PRINT(extraBalanceB),
    PRINT(naturalColor),
    PRINT(inkVolumeStep),
    PRINT_TEXT(calibrationPath),
    PRINT_TEXT(lutPath),
    PRINT_TEXT(improvePath),
    PRINT(inkLimit),
    PRINT(reserved988),
    PRINT(halftoneType),
    PRINT(rawCalibrate),
    PRINT(inkLimitCurve),
    PRINT(reserved1004),
    PRINT(blackOff),
    PRINT(transferMode),
    PRINT_TEXT(transferPath),
    PRINT(whiteCurveMode),
    PRINT(rawInput),
    PRINT(rawWidth),
    PRINT(rawLineCount),
    PRINT_TEXT(rawPath),
    PRINT(bh13TableFromFile),
    PRINT_TEXT(bh13TablePath),
    PRINT(planeMask),
    PRINT(dotSizeMask),
    PRINT(hostInfo.sourceKind),
    PRINT(hostInfo.hostVersion),
    PRINT(hostInfo.secondVersion),
    PRINT(hostInfo.uiVersion),
    PC_INFO_PART("serverFlag", serverFlag),
    PC_INFO_PART("osMajor", osMajor),
    PC_INFO_PART("osMinor", osMinor),
    QZ_TEXT(Record::kPrint, YMPrintParam, "print.hostInfo.pcInfo.cpuName", hostInfo.pcInfo.cpuName,
            KeyType::kBytes),
    PC_INFO_PART("totalPhysMB", totalPhysMb),
    PC_INFO_PART("availPhysMB", availPhysMb),
    PC_INFO_PART("availVirtMB", availVirtMb),

    {"host.bandHeight", KeyType::kBandHeight, Record::kHost, 0, 0},
    {"host.entry", KeyType::kEntry, Record::kHost, 0, 0},
    {"host.background", KeyType::kBackground, Record::kHost, 0, 0},
    {"host.blankBands", KeyType::kBlankBands, Record::kHost, 0, 0},
    {"host.resolutionCode", KeyType::kHostInt32, Record::kHost, offsetof(HostOptions, resolutionCode),
     sizeof(std::int32_t)},
    {"host.platenIndex", KeyType::kHostInt32, Record::kHost, offsetof(HostOptions, platenIndex),
     sizeof(std::int32_t)},
};

#undef PC_INFO_PART
#undef PRINT_TEXT
#undef PRINT
#undef JOB_TEXT
#undef JOB
#undef QZ_TEXT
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

}  // namespace hostcommon
