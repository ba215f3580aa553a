/*
 * Pairs the built-in pattern and threshold matrices, pattern first.
 */
#include "bh13/bh13_matrices.h"

namespace rasterprep {

BH13Matrices BuiltInBH13Matrices() { return {BH13PatternMatrix, BH13ThresholdMatrix}; }

}  // namespace rasterprep
