// Fault rules set through the administration interface: the n-th call of a
// function in a process fails with an error, or (WritePrinter) reports a
// count of its own. Rules are read with the state; each call of a function
// counts against every rule for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "store.h"

namespace qz::spooler {

struct FaultHit {
    std::uint32_t error = 0;
    std::optional<std::uint32_t> written;
};

// Keeps the rules the state holds now (called whenever the state is read).
void RememberFaults(const std::vector<FaultRecord>& rules);

// Counts one call of `function`; the rule it completes, if any.
std::optional<FaultHit> CountCall(std::string_view function);

}  // namespace qz::spooler
