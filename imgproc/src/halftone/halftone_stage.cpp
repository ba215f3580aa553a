/*
 * Puts a raw halftone engine pointer behind the processing engine's HalftoneEngine interface. The
 * factory opens the engine from the config, passes its result code out, and gives the pointer to a
 * HalftoneStage. The stage forwards line, split-line, reset and raw-conversion calls to the
 * engine's free functions. It owns the pointer: release closes the engine, and the destructor
 * releases as well.
 */
#include "halftone/halftone_stage.h"

#include "halftone/raw_line.h"
#include "halftone/ym_halftone.h"

namespace rasterprep {

namespace {

class HalftoneStage final : public HalftoneEngine {
public:
    explicit HalftoneStage(YMHalftone* engine) : engine_(engine) {}
    ~HalftoneStage() override { Release(); }
    HalftoneStage(const HalftoneStage&) = delete;
    HalftoneStage& operator=(const HalftoneStage&) = delete;

    std::int32_t Line(const LineRecord& in, LineRecord& out, std::int32_t first,
                      std::int32_t last) override {
        return YMHalftoneLine(engine_, &in, &out, first, last);
    }

    std::int32_t LineSplit(const LineRecord& in, LineRecord& out, std::int32_t first,
                           std::int32_t last) override {
        return YMHalftoneLineSplit(engine_, &in, &out, first, last);
    }

    std::int32_t ConvertRawLine(ColourConverter& converter, const std::uint8_t* pixels,
                                std::uint16_t* const* lines, std::int32_t pixelCount,
                                std::int32_t lineWidth, std::int32_t offset) override {
        // An unusable engine gives zero planes and zero channels to the converter, and its fields
        // are not read.
        const std::int32_t planes = IsUsableHalftone(engine_) ? engine_->planes : 0;
        const std::int32_t channels = IsUsableHalftone(engine_) ? engine_->splitChannel : 0;
        return rasterprep::ConvertRawLine(converter, planes, channels, pixels, lines, pixelCount,
                                          lineWidth, offset);
    }

    std::int32_t Reset() override { return ResetYMHalftone(engine_); }

    // The engine goes with the first release; a second finds none.
    std::int32_t Release() override {
        const std::int32_t code = CloseYMHalftone(engine_);
        engine_ = nullptr;
        return code;
    }

private:
    YMHalftone* engine_;
};

}  // namespace

std::unique_ptr<HalftoneEngine> MakeHalftoneEngine(const HalftoneConfig& config,
                                                   std::int32_t& error) {
    int code = 0;
    YMHalftone* engine = OpenYMHalftone(
        static_cast<HalftoneType>(config.type), config.resolution, config.rawInput, config.width,
        config.planes, config.splitChannel, config.bh13TableFromFile, config.bh13TablePath,
        static_cast<int>(config.blocks.size()), config.blocks.data(), &code);
    error = code;
    // The error holds the open code in every case, but only a usable engine gets a stage.
    if (!IsUsableHalftone(engine)) return nullptr;
    try {
        return std::make_unique<HalftoneStage>(engine);
    } catch (const std::bad_alloc&) {
        CloseYMHalftone(engine);
        error = kErrHalftoneCreate;
        return nullptr;
    }
}

}  // namespace rasterprep
