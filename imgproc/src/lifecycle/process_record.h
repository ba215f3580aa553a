// The process record behind a processing handle: everything one page holds
// from its open to its close.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/stage_timers.h"
#include "imgproc/rasterprep.h"
#include "lifecycle/band_buffers.h"
#include "printmode/block_desc.h"
#include "printmode/print_mode.h"
#include "stages/engine.h"
#include "stages/job_writer.h"
#include "stages/plane_encoder.h"
#include "stages/preview.h"
#include "stages/transfer_reader.h"

namespace rasterprep {

// Stream and encoder slots: the header-only stream beside the four blocks.
inline constexpr int kStageSlots = kMaxGraphicsBlocks + 1;

// A slot of a stage made at set-up. `failed` is the mark of a creation that
// failed: the slot was reached, but holds nothing.
template <class T>
struct StageSlot {
    std::unique_ptr<T> object;
    bool failed = false;
};

struct ProcessRecord {
    std::unique_ptr<Engine> engine;
    bool engineFailed = false;          // the engine's set-up failed and it was freed
    std::unique_ptr<Preview> preview;   // output target not 0

    // The print mode of the page. The block count becomes 0 for a page that
    // makes a transfer file; the made counts below keep what exists.
    std::int32_t blockCount = 0;
    std::array<std::int32_t, kMaxGraphicsBlocks> layerRepeats{};
    std::array<std::int32_t, kMaxGraphicsBlocks> passVariants{};
    std::array<YMBlockDesc, kMaxGraphicsBlocks> blocks{};
    std::uint8_t layerCount = 0;

    std::array<StageSlot<PlaneEncoder>, kStageSlots> encoders;
    std::array<StageSlot<JobStream>, kStageSlots> streams;
    std::int32_t encodersMade = 0;
    std::int32_t streamsMade = 0;

    std::unique_ptr<TransferReader> transferReader;   // transfer mode 2

    YMPrintParam print{};        // the page's copy, after the AutoSetting step and the lookup
    YMJobParam job{};
    YMPrintParam enginePrint{};  // what the engine sees: ink-set code 1 when white only

    std::int32_t planeCount = 0;
    std::int32_t channelCount = 0;
    std::int32_t planeLineBytes = 0;
    std::int32_t previewSize = 0;   // padded size of the preview command once written
    bool pageFailed = false;        // blocks the page end and the end of the job

    BandBuffers band;
    std::vector<std::uint8_t> rawLine;   // raw input: one line of the raw file
    bool rawDone = false;                // raw input consumed the page at open

    std::int32_t bandWidth = 0;
    void* user = nullptr;
    YMWriteCallback write = nullptr;
    std::unique_ptr<JobWriter> writer;

    // The page's own stage times: the open (always taken, once per page),
    // and, while `timersOn`, the preview accumulation and the page end.
    bool timersOn = false;
    StageTimes times;

    // Output target 1 puts the header-only stream first, so block i is on
    // stream i + 1; otherwise on stream i.
    std::int32_t StreamOffset() const { return print.outputTarget == 1 ? 1 : 0; }
    JobStream* Stream(std::int32_t k) const {
        return k >= 0 && k < kStageSlots ? streams[static_cast<std::size_t>(k)].object.get()
                                         : nullptr;
    }
    JobStream* BlockStream(std::int32_t block) const { return Stream(block + StreamOffset()); }
    PlaneEncoder* Encoder(std::int32_t block) const {
        return block >= 0 && block < kStageSlots
                   ? encoders[static_cast<std::size_t>(block)].object.get()
                   : nullptr;
    }
};

// The encoders of the page's graphics blocks in block order, null where one
// is missing, as the engine writes through them.
class BlockEncoders {
public:
    explicit BlockEncoders(const ProcessRecord& record) : count_(static_cast<std::size_t>(record.blockCount)) {
        for (std::size_t i = 0; i < count_; ++i) list_[i] = record.Encoder(static_cast<std::int32_t>(i));
    }
    PageOutput Output(const LineSet* bandHalftoned) const {
        return PageOutput{std::span<PlaneEncoder* const>(list_.data(), count_), bandHalftoned};
    }

private:
    std::array<PlaneEncoder*, kMaxGraphicsBlocks> list_{};
    std::size_t count_;
};

}  // namespace rasterprep
