// The 29 graphics functions the plug-in hooks, each passed through to the
// host's own function stored in the PDEV.
#pragma once

#include "oempdev.h"

namespace drvrender {

// The hook table in its fixed order: graphics-engine index and the hook.
extern const win::DRVFN kHookTable[kHookCount];

// Fills the PDEV's table of host functions from the host's enable data
// (null where the host offers none).
void TakeHostFunctions(OEMPDEV& pdev, const win::DRVENABLEDATA* hostData);

}  // namespace drvrender
