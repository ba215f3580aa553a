// Run-time objects named from a stored device mode. OEMDEV's run-time fields
// (the driver-UI service, the document item record) travel with a block that
// is stored and copied, so they hold tokens of this per-process table, never
// addresses: a token of another process, a removed one or garbage resolves to
// nothing.
#pragma once

#include <cstdint>

namespace drvui {

// A new token (never 0) for `object`.
std::uint64_t RegisterLiveObject(void* object);
// The object, or null for an unknown token.
void* ResolveLiveObject(std::uint64_t token);
void RemoveLiveObject(std::uint64_t token);

}  // namespace drvui
