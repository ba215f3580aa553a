#include "stages/stage_table.h"

namespace rasterprep {

namespace {

const StageTable* g_override = nullptr;

const StageTable& Production() {
    static const StageTable table = ProductionStages();
    return table;
}

}  // namespace

const StageTable& Stages() { return g_override != nullptr ? *g_override : Production(); }

ScopedStages::ScopedStages(StageTable table) : table_(std::move(table)), previous_(g_override) {
    g_override = &table_;
}

ScopedStages::~ScopedStages() { g_override = previous_; }

}  // namespace rasterprep
