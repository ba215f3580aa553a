/*
 * Holds the table sets in a fixed static array. Lookups are linear and need an exact name, and the
 * pointers they return stay valid for the whole program.
 */
#include "table_sets.h"

#include <array>

#include "bh13_matrices.h"
#include "errdiff_tables.h"

namespace tablegen {

namespace {

constexpr std::array kSets = {
    TableSet{"errdiff", "imgproc/src/halftone/errdiff_tables_data.cpp", &ErrdiffTablesSource},
    TableSet{"bh13", "imgproc/src/bh13/bh13_matrices_data.cpp", &BH13MatricesSource},
};

}  // namespace

std::span<const TableSet> TableSets() { return kSets; }

// The first set whose name matches wins; an unknown name gives null.
const TableSet* FindTableSet(std::string_view name) {
    for (const TableSet& set : kSets) {
        if (set.name == name) return &set;
    }
    return nullptr;
}

}  // namespace tablegen
