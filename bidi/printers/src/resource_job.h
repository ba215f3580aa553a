// SendResourceJob over a lookup of its own, so tests can make the loading
// step fail, which compiled-in resources never do.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace QzBidi::detail {

struct ResourceLookup {
    enum class Status { Found, Missing, LoadFailed };
    Status status = Status::Missing;
    std::span<const std::byte> bytes;
};

// Opens the job on `queue`, then asks `find` for the job's bytes.
int SendResourceJobWith(const char16_t* queue, const std::function<ResourceLookup()>& find) noexcept;

}  // namespace QzBidi::detail
