// This process's kernel-object handles: each names a slot of one root's
// object table. Handles are never inherited: a forked child starts with none.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/sync.h"
#include "table.h"

namespace qz::sync {

struct HandleTarget {
    SharedTable* table = nullptr;
    std::uint32_t slot = 0;
    ObjectKind kind = ObjectKind::kFree;
};

win::HANDLE AddHandle(const HandleTarget& target);
std::optional<HandleTarget> FindHandle(win::HANDLE handle);
std::optional<HandleTarget> RemoveHandle(win::HANDLE handle);

}  // namespace qz::sync
