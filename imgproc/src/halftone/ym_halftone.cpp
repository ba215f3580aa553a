// Creation, reset and release of the halftone engine.
#include "halftone/ym_halftone.h"

#include "halftone/raw_line.h"

#include <cstdint>
#include <new>

namespace rasterprep {

namespace {

// A block counts as white when its whiteCodeA is 0 or more. The scan stops at the first such
// block, and no blocks give false.
bool AnyWhiteBlock(int blockCount, const YMBlockDesc* blocks) {
    for (int i = 0; i < blockCount; ++i) {
        if (blocks[i].whiteCodeA >= 0) return true;
    }
    return false;
}

// The state of the engine's type, or none when it cannot be made.
HalftoneState MakeState(const YMHalftone& engine, int bh13TableFromFile,
                        const char* bh13TablePath) {
    // The BH13 and pass-through states take the double-width flag as a byte; OpenYMHalftone only
    // ever sets it to 0 or 1.
    const auto doubleWidth = static_cast<std::uint8_t>(engine.doubleWidth);
    switch (engine.type) {
        case RandomThreshold:
            return std::make_unique<RandomThresholdState>(RandomThresholdState{engine.doubleWidth});
        case PassThrough4:
            return std::make_unique<PassThroughState>(
                PassThroughState{engine.width, doubleWidth, engine.planes});
        case From2_Mirelda:
        case From2_Variable:
            // A null from the create function falls through to the empty state below, which
            // OpenYMHalftone treats as a failed creation.
            if (ErrdiffState* state =
                    CreateErrdiffState(engine.width, engine.doubleWidth, engine.planes)) {
                return std::unique_ptr<ErrdiffState, ErrdiffStateFree>(state);
            }
            break;
        case From_BH13v2:
            if (BH13State* state = CreateBH13v2State(bh13TableFromFile, bh13TablePath, doubleWidth,
                                                     engine.width, engine.splitChannel)) {
                return std::unique_ptr<BH13State, BH13StateFree>(state);
            }
            break;
        case From_BH13v4:
        case BH13Switch:
            if (BH13State* state =
                    CreateBH13v4State(bh13TableFromFile, bh13TablePath, doubleWidth,
                                      engine.blockChannelFlag, engine.width, engine.splitChannel)) {
                return std::unique_ptr<BH13State, BH13StateFree>(state);
            }
            break;
    }
    return std::monostate{};
}

YMHalftone* Fail(int* error) {
    if (error != nullptr) *error = kErrHalftoneCreate;
    return InvalidHalftone();
}

}  // namespace

// An all-bits-set sentinel, distinct from null; IsUsableHalftone and CloseYMHalftone compare
// against it before touching the record.
YMHalftone* InvalidHalftone() { return reinterpret_cast<YMHalftone*>(~std::uintptr_t{0}); }

bool IsUsableHalftone(const YMHalftone* engine) {
    return engine != nullptr && engine != InvalidHalftone() && !engine->released;
}

YMHalftone* OpenYMHalftone(HalftoneType type, RESOLUTION resolution, int rawInput, int width,
                           int planes, int splitChannel, int bh13TableFromFile,
                           const char* bh13TablePath, int blockCount, const YMBlockDesc* blocks,
                           int* error) {
    // Cleared first so that a success leaves 0; every failure path goes through Fail, which
    // overwrites it.
    if (error != nullptr) *error = 0;
    if (type < 0 || type >= kHalftoneTypeCount || planes < 1 || planes > kHalftoneMaxPlanes ||
        width < 0 || (blockCount > 0 && blocks == nullptr)) {
        return Fail(error);
    }
    try {
        // Held in a unique_ptr until the end, so any return through Fail, or a bad_alloc, frees
        // the record and whatever state was made.
        auto engine = std::make_unique<YMHalftone>();
        engine->type = type;
        engine->planes = planes;
        engine->splitChannel = splitChannel;
        engine->width = width;
        engine->blockChannelFlag = AnyWhiteBlock(blockCount, blocks) ? 1 : 0;
        // With raw input the processing engine widens the line instead.
        engine->doubleWidth = resolution.xMode == 3 && rawInput == 0 ? 1 : 0;
        // MakeState reads type, width, planes, splitChannel, blockChannelFlag and doubleWidth, so
        // all of them must be set before this call.
        engine->state = MakeState(*engine, bh13TableFromFile, bh13TablePath);
        if (std::holds_alternative<std::monostate>(engine->state)) return Fail(error);
        engine->fresh = 1;
        return engine.release();
    } catch (const std::bad_alloc&) {
        return Fail(error);
    }
}

int CloseYMHalftone(YMHalftone* engine) {
    // The failed-creation handle is refused because it points at no record. A released engine is
    // still deleted, with Release reporting kErrHalftoneClose.
    if (engine == nullptr || engine == InvalidHalftone()) return kErrHalftoneClose;
    const int code = engine->Release();
    delete engine;
    return code;
}

int ResetYMHalftone(YMHalftone* engine) {
    if (!IsUsableHalftone(engine)) return kErrHalftoneReset;
    // Blank lines move the random threshold's line counts without clearing
    // fresh: they go back to the page's first line in any case.
    if (auto* random = std::get_if<std::unique_ptr<RandomThresholdState>>(&engine->state)) {
        ResetRandomThreshold(**random);
    }
    // A fresh engine has run no line since creation or the last reset, so its error-diffusion or
    // BH13 state has nothing to undo.
    if (engine->fresh != 0) return 0;
    if (auto* errdiff =
            std::get_if<std::unique_ptr<ErrdiffState, ErrdiffStateFree>>(&engine->state)) {
        ResetErrdiffState(errdiff->get());
    } else if (auto* bh13 =
                   std::get_if<std::unique_ptr<BH13State, BH13StateFree>>(&engine->state)) {
        ResetBH13State(bh13->get());
    }
    // Set only after the state reset, so later resets are skipped until a line call clears the
    // flag again.
    engine->fresh = 1;
    return 0;
}

std::unique_ptr<HalftoneEngine> YMHalftone::Open(const HalftoneConfig& config,
                                                 std::int32_t& error) {
    int code = 0;
    // The size of the blocks vector is narrowed to int for the C-style entry point.
    YMHalftone* engine = OpenYMHalftone(
        static_cast<HalftoneType>(config.type), config.resolution, config.rawInput, config.width,
        config.planes, config.splitChannel, config.bh13TableFromFile, config.bh13TablePath,
        static_cast<int>(config.blocks.size()), config.blocks.data(), &code);
    error = code;
    // Neither null nor the failed-creation handle is wrapped, so the caller never owns the
    // sentinel.
    if (!IsUsableHalftone(engine)) return nullptr;
    return std::unique_ptr<HalftoneEngine>(engine);
}

std::int32_t YMHalftone::Line(const LineRecord& in, LineRecord& out, std::int32_t first,
                              std::int32_t last) {
    return YMHalftoneLine(this, &in, &out, first, last);
}

std::int32_t YMHalftone::LineSplit(const LineRecord& in, LineRecord& out, std::int32_t first,
                                   std::int32_t last) {
    return YMHalftoneLineSplit(this, &in, &out, first, last);
}

std::int32_t YMHalftone::ConvertRawLine(ColourConverter& converter, const std::uint8_t* pixels,
                                        std::uint16_t* const* lines, std::int32_t pixelCount,
                                        std::int32_t lineWidth, std::int32_t offset) {
    // After Release, both counts are passed as 0 instead of the engine's fields.
    return rasterprep::ConvertRawLine(converter, released ? 0 : planes, released ? 0 : splitChannel,
                                      pixels, lines, pixelCount, lineWidth, offset);
}

std::int32_t YMHalftone::Reset() { return ResetYMHalftone(this); }

std::int32_t YMHalftone::Release() {
    // A second release leaves the already-empty state alone and reports the close error.
    if (released) return kErrHalftoneClose;
    released = true;
    // Checked before the state is cleared below, since after that every engine holds the empty
    // state.
    const bool stateMissing = type == RandomThreshold &&
                              !std::holds_alternative<std::unique_ptr<RandomThresholdState>>(state);
    state = std::monostate{};
    return stateMissing ? kErrHalftoneNoState : 0;
}

}  // namespace rasterprep
