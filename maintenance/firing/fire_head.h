// The texts and pictures of the firing pages that follow the head group.
#pragma once

#include <cstdint>
#include <string_view>

namespace servicetool {

class PageContext;

namespace firing {

struct HeadTexts {
    std::uint32_t placeSheet;      // 105: how to lay the sheet on the platen
    std::uint16_t platenPicture;   // 105
    std::uint32_t panel[2];        // 106: the panel's message, head A and head B
    std::uint16_t printPicture;    // 106 and 108
    std::uint32_t reprint;         // 108
    std::u16string_view valueLabel;  // 107: the same in every language
};

// Of the firing adjustment's current head.
const HeadTexts& TextsOf(const PageContext& context);
std::uint32_t PanelText(const PageContext& context);

}  // namespace firing
}  // namespace servicetool
