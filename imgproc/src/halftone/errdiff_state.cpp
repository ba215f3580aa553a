/*
 * Builds, reseeds and frees the residual rows of the two-neighbour error diffusions. Creation
 * sizes every channel in use from the width and fills it through SeedChannel. Reset reruns that
 * seeding on the same buffers, and destroy frees them before the state.
 */
#include "halftone/errdiff_state.h"

#include <limits>
#include <new>

namespace rasterprep {

namespace {

void SeedChannel(errdiff_f_st_tag& channel, const ErrdiffTables& tables) {
    for (std::int32_t j = 0; j < channel.length; ++j) {
        // Cell j takes seed (j AND 0xFF) scaled to residual steps, so the seeds repeat every 256
        // cells: cell 300 reads seed 44.
        channel.residuals[static_cast<std::size_t>(j)] =
            tables.seeds[static_cast<std::size_t>(j & 0xFF)] * 0x10000;
    }
    channel.currentRow = kFirstRowBase;
    channel.previousRow = kSecondRowBase;
    channel.leftToRightNext = 1;
    channel.whiteIndex = 0;
}

}  // namespace

ErrdiffState* CreateErrdiffState(std::int32_t width, std::int32_t doubleWidth, std::int32_t planes,
                                 const ErrdiffTables& tables) {
    if (planes < 1 || planes > kHalftoneMaxPlanes || width < 0) return nullptr;
    const std::int64_t dots = static_cast<std::int64_t>(width) * (doubleWidth != 0 ? 2 : 1);
    // The row holds two interleaved rows plus the margin: width 1000 doubled gives 2000 dots and
    // 4016 cells.
    const std::int64_t length = 2 * dots + kRowMarginCells;
    // The length is stored as int32, so a larger row is refused before anything is allocated.
    if (length > std::numeric_limits<std::int32_t>::max()) return nullptr;

    std::unique_ptr<ErrdiffState> state(new (std::nothrow) ErrdiffState{});
    if (!state) return nullptr;
    state->planes = planes;
    state->doubleWidth = doubleWidth != 0 ? 1 : 0;
    state->tables = &tables;
    for (std::int32_t c = 0; c < planes; ++c) {
        errdiff_f_st_tag& channel = state->channels[static_cast<std::size_t>(c)];
        channel.residuals.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(length)]);
        if (!channel.residuals) return nullptr;  // the unique_ptrs free what was made
        channel.length = static_cast<std::int32_t>(length);
        SeedChannel(channel, tables);
    }
    return state.release();
}

void ResetErrdiffState(ErrdiffState* state) {
    if (state == nullptr) return;
    for (std::int32_t c = 0; c < state->planes; ++c) {
        SeedChannel(state->channels[static_cast<std::size_t>(c)], *state->tables);
    }
}

void DestroyErrdiffState(ErrdiffState* state) {
    if (state == nullptr) return;
    for (errdiff_f_st_tag& channel : state->channels) channel.residuals.reset();
    delete state;
}

}  // namespace rasterprep
