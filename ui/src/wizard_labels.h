// The wizard buttons' labels in the eleven languages of the programs.
#pragma once

#include <cstdint>

namespace ui::detail {

struct WizardLabels {
    const char16_t* back;
    const char16_t* next;
    const char16_t* finish;
    const char16_t* cancel;
};

// The labels of a LANGID; English (1033) for a language not in the table.
const WizardLabels& WizardLabelsFor(std::uint16_t language);

}  // namespace ui::detail
