// The ranges of OEMDEV's fields and the check that brings a block into them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "drvcommon/oemdev.h"

namespace {

using R = OutOfRange;

// Builds one row: the field's name as text for the list of changed names, its member pointer, the
// inclusive low and high ends, the kind of correction and the fallback that Default and Nearest
// can use.
#define QZ_RANGE(f, low, high, fix, fallback) OemDevRange{#f, &OEMDEV::f, low, high, fix, fallback}
// A flag is 0 or 1, and any other stored value becomes 1.
#define QZ_FLAG(f) QZ_RANGE(f, 0, 1, R::Flag, 0)

// Fields without a row here, such as colorListIndex and platenIndex, are never range-checked, so
// CheckedValue hands them back as stored. BringIntoRange walks the rows in this order, so its list
// of changed names follows it.
const OemDevRange kRanges[] = {
    QZ_RANGE(contrast, 0, 40, R::Nearest, 0),
    QZ_RANGE(inkVolume, 0, 9, R::Nearest, 0),
    QZ_FLAG(uniDirectional),
    QZ_RANGE(saturation, 0, 40, R::Nearest, 0),
    QZ_RANGE(brightness, 0, 40, R::Nearest, 0),
    QZ_FLAG(backgroundBlack),
    QZ_RANGE(transparentColor, 0, 0xFFFFFF, R::Colour, 0),
    QZ_RANGE(customColor, 0, 0xFFFFFF, R::Colour, 0),
    QZ_FLAG(customColorPresent),
    QZ_FLAG(customColorSelected),
    QZ_FLAG(transparentColorOn),
    QZ_RANGE(tolerance, 1, 51, R::Nearest, 31),  // the dialog reads 0 as 31
    QZ_RANGE(chokeWidth, 0, 10, R::Nearest, 0),
    QZ_RANGE(mask, 1, 5, R::Nearest, 3),  // the page reads 0 as 3
    QZ_RANGE(highlight, 1, 13, R::Nearest, 0),
    QZ_FLAG(noWhite),
    QZ_FLAG(whiteOnly),
    QZ_RANGE(doublePrinting, 0, 3, R::Nearest, 0),
    QZ_FLAG(whiteColorPause),
    QZ_RANGE(whiteColorPauseSpan, 0, 60, R::Nearest, 0),
    QZ_FLAG(twoLayerWhite),
    QZ_RANGE(twoLayerWhiteSpan, 0, 60, R::Nearest, 0),
    QZ_FLAG(colorMultiplePass),
    QZ_RANGE(outputMode, 0, 2, R::Default, 0),
    QZ_RANGE(balanceCyan, -5, 5, R::Nearest, 0),
    QZ_RANGE(balanceMagenta, -5, 5, R::Nearest, 0),
    QZ_RANGE(balanceYellow, -5, 5, R::Nearest, 0),
    QZ_RANGE(balanceBlack, -5, 5, R::Nearest, 0),
    QZ_RANGE(minimumWhiteness, 0, 6, R::Nearest, 0),
    QZ_FLAG(ecoMode),
    QZ_FLAG(blackOnly),
    QZ_FLAG(colorMultiplePassKept),
    QZ_RANGE(highlightKept, 1, 13, R::Nearest, 0),
    QZ_RANGE(whiteEnhance, 0, 24, R::Nearest, 0),
    QZ_RANGE(antiblurWidth, 0, 3, R::Nearest, 0),
    QZ_RANGE(finishingFluid, 0, 3, R::Nearest, 0),
    QZ_RANGE(resolution, 1, 4, R::Default, 1),
    QZ_FLAG(platenHeightSet),
    QZ_RANGE(platenHeight, 0, 7, R::Nearest, 0),
};

#undef QZ_FLAG
#undef QZ_RANGE

// Sets the field and notes its name when the value changes.
void Correct(OEMDEV& dev, std::int32_t OEMDEV::*field, std::int32_t value, const char* name,
             std::vector<std::string>& changed) {
    // An unchanged value is neither written nor reported, so a block already in range keeps every
    // byte and yields an empty list.
    if (dev.*field == value) return;
    dev.*field = value;
    changed.emplace_back(name);
}

}  // namespace

const OemDevRange* OemDevRanges(std::size_t& count) {
    // Hands out the whole table, and count receives its number of rows.
    count = std::size(kRanges);
    return kRanges;
}

const OemDevRange* RangeOf(std::int32_t OEMDEV::*field) {
    // Linear search by member pointer; a field with no row gives nullptr.
    for (const OemDevRange& r : kRanges)
        if (r.field == field) return &r;
    return nullptr;
}

std::int32_t InRange(const OemDevRange& range, std::int32_t value) {
    if (value >= range.low && value <= range.high) return value;
    // Out of range, Flag gives 1 (5 or -1 becomes 1). Colour keeps the low 24 bits (0x7F0000FF
    // becomes 0xFF, -1 becomes 0xFFFFFF). Default gives the fallback (resolution 5 becomes 1).
    switch (range.fix) {
        case OutOfRange::Flag: return 1;
        case OutOfRange::Colour: return value & 0xFFFFFF;
        case OutOfRange::Default: return range.fallback;
        case OutOfRange::Nearest: break;
    }
    // Only Nearest reaches here. A stored 0 below a low end of 1 or more takes the fallback where
    // one is set (tolerance 0 becomes 31, mask 0 becomes 3). Otherwise the value clamps to the
    // nearer end (highlight 0 becomes 1, chokeWidth 1000 becomes 10).
    if (value == 0 && range.fallback != 0) return range.fallback;
    return value < range.low ? range.low : range.high;
}

std::int32_t CheckedValue(const OEMDEV& dev, std::int32_t OEMDEV::*field) {
    const OemDevRange* range = RangeOf(field);
    if (range == nullptr) return dev.*field;
    const std::int32_t value = InRange(*range, dev.*field);
    if (field != &OEMDEV::whiteEnhance) return value;
    // White Enhance adds half steps of white to Highlight's, up to Highlight's
    // highest step: more has no white table.
    const std::int32_t highest = RangeOf(&OEMDEV::highlight)->high;
    // The cap uses Highlight's checked value, not the stored one, so a Highlight of 99 counts as
    // 13 and leaves 0. With Highlight 5 the cap is 2 × (13 − 5) = 16. The checked Highlight never
    // passes its high end, so the cap is never negative.
    return std::min(value, 2 * (highest - CheckedValue(dev, &OEMDEV::highlight)));
}

std::vector<std::string> BringIntoRange(OEMDEV& dev) {
    std::vector<std::string> changed;
    // Each row is checked against the block as it stands, and Correct writes only the values that
    // differ.
    for (const OemDevRange& r : kRanges) Correct(dev, r.field, CheckedValue(dev, r.field), r.name, changed);
    return changed;
}

std::vector<std::string> BringIndexesIntoRange(OEMDEV& dev, const std::vector<std::int32_t>& platenIds,
                                               std::int32_t colourEntries) {
    std::vector<std::string> changed;
    // An empty platen list leaves platenIndex unchecked.
    if (!platenIds.empty()) {
        // Summed in 64 bits so an index near INT32_MAX cannot overflow before the lookup.
        const std::int64_t id = std::int64_t{kPlatenIdBase} + dev.platenIndex;
        if (std::find(platenIds.begin(), platenIds.end(), id) == platenIds.end())
            Correct(dev, &OEMDEV::platenIndex, kDefaultPlatenIndex, "platenIndex", changed);
    }
    // A negative colourEntries means there is no colour list, and the bound lies past every int32,
    // so only an index below -1 fails. Otherwise a present custom colour adds one item after the
    // list; its flag is read checked, so any nonzero value counts as one. With 10 entries, index
    // 10 passes only with the custom colour.
    const std::int64_t items =
        colourEntries < 0 ? std::int64_t{INT32_MAX} + 1
                          : std::int64_t{colourEntries} + (CheckedValue(dev, &OEMDEV::customColorPresent) != 0);
    // -1 means no colour is chosen and always passes.
    if (dev.colorListIndex < -1 || dev.colorListIndex >= items) {
        // A bad index also switches transparency off and deselects the custom colour, so no colour
        // stays chosen through it. Names are reported in this order, each only if it changed.
        Correct(dev, &OEMDEV::colorListIndex, kDefaultColorListIndex, "colorListIndex", changed);
        Correct(dev, &OEMDEV::transparentColorOn, 0, "transparentColorOn", changed);
        Correct(dev, &OEMDEV::customColorSelected, 0, "customColorSelected", changed);
    }
    return changed;
}

std::int32_t ColourListEntryCount(std::string_view firstLine) {
    // A line counts up to its first 99 characters, as the dialog reads it.
    const std::string_view counted = firstLine.substr(0, 99);
    // Only the first line is parsed. std::strtol skips leading whitespace, takes a sign and stops
    // at the first non-digit, so "  +7 colours" gives 7.
    const std::string line(counted.substr(0, counted.find('\n')));
    const long count = std::strtol(line.c_str(), nullptr, 10);
    // Text with no digits reads as 0 and is refused like a zero or negative count; -1 is the same
    // result as having no list.
    return count <= 0 || count > kMaxColourEntries ? -1 : static_cast<std::int32_t>(count);
}
