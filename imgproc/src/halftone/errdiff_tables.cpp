/*
 * Gives out the built-in noise and seed tables as one function-local static record, built on the
 * first call.
 */
#include "halftone/errdiff_tables.h"

namespace rasterprep {

const ErrdiffTables& BuiltInErrdiffTables() {
    static const ErrdiffTables tables{ThresholdNoise, ResidualSeeds};
    return tables;
}

}  // namespace rasterprep
