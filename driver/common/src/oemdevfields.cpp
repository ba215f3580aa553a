// The field table of OEMDEV by name.
#include "drvcommon/oemdevfields.h"

#include <charconv>
#include <cstring>

#include "platform/integer_text.h"

namespace {

// Every named integer field is 4 bytes at its offsetof position in OEMDEV, and the last member
// marks it as a number, not text.
#define QZ_INT_FIELD(f) OemDevField{#f, offsetof(OEMDEV, f), 4, false}

// Lookup is by exact, case-sensitive name. transferPath is the one text field, sized by its array.
const OemDevField kFields[] = {
    QZ_INT_FIELD(contrast), QZ_INT_FIELD(inkVolume), QZ_INT_FIELD(inkVolumeReset),
    QZ_INT_FIELD(uniDirectional), QZ_INT_FIELD(saturation), QZ_INT_FIELD(brightness),
    QZ_INT_FIELD(backgroundBlack), QZ_INT_FIELD(colorListIndex), QZ_INT_FIELD(transparentColor),
    QZ_INT_FIELD(customColor), QZ_INT_FIELD(customColorPresent), QZ_INT_FIELD(customColorSelected),
    QZ_INT_FIELD(transparentColorOn), QZ_INT_FIELD(tolerance), QZ_INT_FIELD(chokeWidth),
    QZ_INT_FIELD(mask), QZ_INT_FIELD(highlight), QZ_INT_FIELD(passCount), QZ_INT_FIELD(maxWhite),
    QZ_INT_FIELD(noWhite), QZ_INT_FIELD(whiteOnly), QZ_INT_FIELD(doublePrinting),
    QZ_INT_FIELD(whiteColorPause), QZ_INT_FIELD(whiteColorPauseSpan), QZ_INT_FIELD(twoLayerWhite),
    QZ_INT_FIELD(twoLayerWhiteSpan), QZ_INT_FIELD(colorMultiplePass), QZ_INT_FIELD(outputMode),
    OemDevField{"transferPath", offsetof(OEMDEV, transferPath), sizeof(OEMDEV::transferPath), true},
    QZ_INT_FIELD(balanceCyan), QZ_INT_FIELD(balanceMagenta), QZ_INT_FIELD(balanceYellow),
    QZ_INT_FIELD(balanceBlack), QZ_INT_FIELD(minimumWhiteness), QZ_INT_FIELD(ecoMode),
    QZ_INT_FIELD(blackOnly), QZ_INT_FIELD(colorMultiplePassKept), QZ_INT_FIELD(highlightKept),
    QZ_INT_FIELD(whiteEnhance), QZ_INT_FIELD(antiblurWidth), QZ_INT_FIELD(finishingFluid),
    QZ_INT_FIELD(resolution), QZ_INT_FIELD(platenIndex), QZ_INT_FIELD(pageIndex),
    QZ_INT_FIELD(pageFlags), QZ_INT_FIELD(userDefault), QZ_INT_FIELD(fileOutputPort),
    QZ_INT_FIELD(uiLanguage), QZ_INT_FIELD(platenHeightSet), QZ_INT_FIELD(platenHeight),
};

#undef QZ_INT_FIELD

// A decimal int32, or a hexadecimal one after "0x"; the whole text. The
// digits are read as a signed number, so one more '-' after the sign is
// taken too ("+-5" is -5, "--5" is 5), as the field assignments always have.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
    const qz::IntegerText parts = qz::SplitIntegerText(text);
    const std::string_view digits = parts.digits;
    std::int64_t value = 0;
    // Parsed into 64 bits so that text past int32 is caught below instead of wrapping; text past
    // int64 sets ec.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, parts.base);
    // The digits must be present and used up entirely, so anything left after them refuses the
    // text.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (parts.negative) value = -value;
    // Hexadecimal values name the bits: 0xFFFFFFFF is -1.
    if (parts.base == 16 && !parts.negative && value <= 0xFFFFFFFFll)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    // Decimal text and negative hexadecimal must fit int32 as numbers: "2147483648" is refused,
    // while "0x80000000" is taken above as INT32_MIN.
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<OemDevField> FindOemDevField(std::string_view name) {
    // Returns a copy of the row; an empty or unknown name gives nullopt.
    for (const OemDevField& f : kFields)
        if (f.name == name) return f;
    return std::nullopt;
}

std::string SetOemDevField(OEMDEV& dev, std::string_view assignment) {
    // The name ends at the first '=', so the value may itself contain '='. Success returns an
    // empty string, and failure a message.
    const std::size_t eq = assignment.find('=');
    if (eq == std::string_view::npos) return "expected FIELD=VALUE";
    const std::string_view name = assignment.substr(0, eq);
    const std::string_view value = assignment.substr(eq + 1);
    auto* bytes = reinterpret_cast<std::uint8_t*>(&dev);

    OemDevField field{};
    // "@offset" names a raw int32 by its byte offset, written in decimal or hexadecimal. It must
    // be a multiple of 4 from 12 to 2568, so the header words below 12 cannot be named this way.
    if (!name.empty() && name[0] == '@') {
        const auto offset = ParseInt32(name.substr(1));
        if (!offset || *offset < 12 || *offset > 2568 || *offset % 4 != 0)
            return "offset " + std::string(name.substr(1)) + " is not an int32 of the block (12-2568, a multiple of 4)";
        // From here an offset assignment takes the same integer path as a named field.
        field = {name, static_cast<std::size_t>(*offset), 4, false};
    } else if (const auto found = FindOemDevField(name)) {
        field = *found;
    } else {
        return "unknown field '" + std::string(name) + "'";
    }
    if (field.text) {
        // The value must be at least one byte shorter than the field so a zero follows it. The
        // whole field is cleared first, so no bytes of a longer, older text remain.
        if (value.size() >= field.size) return std::string(name) + ": text longer than " + std::to_string(field.size - 1);
        std::memset(bytes + field.offset, 0, field.size);
        std::memcpy(bytes + field.offset, value.data(), value.size());
        return "";
    }
    const auto number = ParseInt32(value);
    if (!number) return std::string(name) + ": '" + std::string(value) + "' is not an int32";
    // The number is copied as raw bytes in host order with no range check; BringIntoRange is what
    // brings it back into range. memcpy needs no alignment.
    std::memcpy(bytes + field.offset, &*number, 4);
    return "";
}
