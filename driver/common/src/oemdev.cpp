// The defaults of OEMDEV, the ink choice and the developer block's accessors.
#include <string.h>

#include <algorithm>
#include <cstring>

#include "drvcommon/oemdev.h"

void SetDefaultOEMDev(OEMDEV& dev, DefaultsFor which) {
    const bool render = which == DefaultsFor::Render;
    dev.dwSize = OEMDEV_SIZE;
    dev.dwSignature = OEM_SIGNATURE;
    dev.dwVersion = OEMDEV_VERSION;
    std::memset(dev.reserved12, 0, sizeof dev.reserved12);
    dev.contrast = 5;
    // 0 stores the page's Ink Volume 10, since the field holds 10 minus it.
    dev.inkVolume = 0;
    dev.inkVolumeReset = 0;
    dev.uniDirectional = 0;
    dev.saturation = 5;
    dev.brightness = 5;
    dev.backgroundBlack = 0;
    dev.colorListIndex = 0;
    dev.transparentColor = 0;
    dev.customColor = 0;
    dev.customColorPresent = 0;
    dev.customColorSelected = 0;
    dev.transparentColorOn = 0;
    // 31 stores the page's Tolerance 30, as the field holds it plus 1.
    dev.tolerance = 31;
    dev.chokeWidth = 2;
    dev.mask = 3;
    dev.highlight = 5;
    dev.passCount = 4;
    dev.maxWhite = 400;
    dev.reserved348 = 1;
    dev.noWhite = 0;
    dev.whiteOnly = 0;
    dev.reserved360 = 0;
    dev.doublePrinting = 1;
    dev.whiteColorPause = 0;
    dev.whiteColorPauseSpan = 20;
    dev.twoLayerWhite = 0;
    dev.twoLayerWhiteSpan = 20;
    dev.colorMultiplePass = 0;
    dev.reserved388 = 1;
    dev.outputMode = 0;
    std::memset(dev.transferPath, 0, sizeof dev.transferPath);
    dev.balanceCyan = 0;
    dev.balanceMagenta = 0;
    dev.balanceYellow = 0;
    dev.balanceBlack = 0;
    dev.minimumWhiteness = 1;
    dev.reserved676 = 1;
    dev.ecoMode = 0;
    dev.blackOnly = 0;
    dev.colorMultiplePassKept = 0;
    dev.highlightKept = 5;
    // With the default Highlight of 5, the renderer's White Enhance of 2 lies inside its range,
    // which ends at 2 x (13 - 5) = 16.
    dev.whiteEnhance = render ? 2 : 0;
    dev.antiblurWidth = 0;
    dev.finishingFluid = render ? 0 : 2;
    dev.driverUI = 0;
    dev.docUIParam = 0;
    dev.reserved728 = 1;
    dev.resolution = 1;
    // The same value as kDefaultPlatenIndex, so the platen's list id is 200 + 3 = 203.
    dev.platenIndex = 3;
    dev.pageIndex = 0;
    dev.pageFlags = 0;
    dev.userDefault = 0;
    dev.uiLanguage = 0;
    // The clear must come before the marker write, or it would wipe the marker; the result is a
    // valid block whose enable words at 764 and 768 are 0, so neither the page nor the renderer
    // takes its overrides.
    std::memset(dev.debugBlock, 0, sizeof dev.debugBlock);
    debugblock::SetInt32At(dev, debugblock::kMarker, DEBUG_BLOCK_MARKER);
    dev.platenHeightSet = 0;
    dev.platenHeight = 0;
    dev.reserved2552 = 1;
    dev.reservedAdvanced2556 = 0;
    dev.reservedAdvanced2560 = 0;
    dev.reservedAdvanced2564 = 0;
    dev.reserved2568 = 0;
}

// All three flags are written on every call, so no flag of an earlier choice survives: BlackOnly
// gives whiteOnly 0, noWhite 1, blackOnly 1, and ColorWhite clears all three.
void SetInkChoice(OEMDEV& dev, InkChoice choice) {
    dev.whiteOnly = choice == InkChoice::WhiteOnly ? 1 : 0;
    dev.noWhite = (choice == InkChoice::ColorOnly || choice == InkChoice::BlackOnly) ? 1 : 0;
    dev.blackOnly = choice == InkChoice::BlackOnly ? 1 : 0;
}

// A block with blackOnly set but noWhite 0 reads as ColorWhite, since blackOnly is looked at only
// when noWhite is set.
InkChoice InkChoiceOf(const OEMDEV& dev) {
    if (dev.whiteOnly != 0) return InkChoice::WhiteOnly;
    if (dev.noWhite != 0) return dev.blackOnly != 0 ? InkChoice::BlackOnly : InkChoice::ColorOnly;
    return InkChoice::ColorWhite;
}

namespace debugblock {
namespace {

constexpr std::size_t kBegin = offsetof(OEMDEV, debugBlock);
constexpr std::size_t kEnd = kBegin + sizeof(OEMDEV::debugBlock);

// offset is compared with kEnd before kEnd - offset is taken, so the subtraction cannot wrap;
// length 4 passes at 2540 (4 <= 4) and fails at 2541.
bool Holds(std::size_t offset, std::size_t length) {
    return offset >= kBegin && offset <= kEnd && length <= kEnd - offset;
}

const unsigned char* BytesAt(const OEMDEV& dev, std::size_t offset) {
    return reinterpret_cast<const unsigned char*>(&dev) + offset;
}

}  // namespace

// memcpy reads the four bytes whatever the offset's alignment.
std::int32_t Int32At(const OEMDEV& dev, std::size_t offset) {
    std::int32_t value = 0;
    if (Holds(offset, sizeof value)) std::memcpy(&value, BytesAt(dev, offset), sizeof value);
    return value;
}

float FloatAt(const OEMDEV& dev, std::size_t offset) {
    float value = 0.0f;
    if (Holds(offset, sizeof value)) std::memcpy(&value, BytesAt(dev, offset), sizeof value);
    return value;
}

std::string StringAt(const OEMDEV& dev, std::size_t offset) {
    if (!Holds(offset, 0)) return {};
    // room caps the scan at the block's end, so an unterminated slot near it stops there: at 2532
    // room is 12, and at 2544 it is 0, giving an empty string.
    const std::size_t room = std::min(kMaxStringLength, kEnd - offset);
    const char* text = reinterpret_cast<const char*>(BytesAt(dev, offset));
    return std::string(text, ::strnlen(text, room));
}

void SetInt32At(OEMDEV& dev, std::size_t offset, std::int32_t value) {
    if (Holds(offset, sizeof value))
        std::memcpy(reinterpret_cast<unsigned char*>(&dev) + offset, &value, sizeof value);
}

}  // namespace debugblock
