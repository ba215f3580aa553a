// Void-and-cluster threshold arrays: a rank for every cell of a square
// torus, such that the cells of any rank below r are spread as evenly as
// possible (blue noise), for every r.
#pragma once

#include <cstdint>
#include <vector>

namespace fluidgen {

// A permutation of 0 to side * side - 1, row after row. The same side and
// seed give the same array on every machine: the arithmetic is integer and
// ties go to the lowest cell.
std::vector<std::int32_t> VoidAndCluster(int side, std::uint64_t seed);

}  // namespace fluidgen
