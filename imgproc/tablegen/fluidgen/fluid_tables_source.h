// The source file of the finishing-fluid threshold tables, as committed in
// imgproc/src/encoder/fluid_tables.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fluidgen {

inline constexpr int kTableSide = 128;

// The leading entries each table must carry; the rest is free.
inline constexpr std::array<std::int32_t, 8> kHeadA = {8762, 5409, 16143, 5012,
                                                       11052, 8037, 15797, 11976};
inline constexpr std::array<std::int32_t, 8> kHeadB = {12948, 4585, 11256, 5003,
                                                       6705, 15, 12170, 7943};

// A void-and-cluster table of its own seed, with entries swapped so that it
// begins with `head`.
std::vector<std::int32_t> MakeTable(std::uint64_t seed, const std::array<std::int32_t, 8>& head);

// The whole generated source file, byte for byte.
std::string FluidTablesSource();

}  // namespace fluidgen
