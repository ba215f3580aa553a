// General Windows error codes the spooler reports that the shared error
// header does not name.
#pragma once

#include <cstdint>

namespace qz::spooler::err {

inline constexpr std::uint32_t kWriteFault = 29;
inline constexpr std::uint32_t kDiskFull = 112;
inline constexpr std::uint32_t kBusy = 170;
inline constexpr std::uint32_t kTimeout = 1460;

}  // namespace qz::spooler::err
