/*
 * Adapts a YMPreview record to the Preview stage interface: MakeProductionPreview creates the
 * record and hands it to a YMPreviewStage, which owns it, forwards sampling and PNG encoding to
 * the record's free functions, and frees it on destruction.
 */
#include "preview/preview_stage.h"

#include <new>

#include "preview/ym_preview.h"

namespace rasterprep {

namespace {

class YMPreviewStage final : public Preview {
public:
    explicit YMPreviewStage(YMPreview* preview) : preview_(preview) {}
    ~YMPreviewStage() override { FreeYMPreview(preview_); }
    YMPreviewStage(const YMPreviewStage&) = delete;
    YMPreviewStage& operator=(const YMPreviewStage&) = delete;

    std::int32_t Accumulate(const std::uint8_t* rgb, const std::uint8_t* mask,
                            const std::uint8_t* special, std::int32_t firstLine,
                            std::int32_t lineCount) override {
        return AccumulateYMPreview(preview_, rgb, mask, special, firstLine, lineCount);
    }

    std::int32_t EncodePng(std::vector<std::uint8_t>& png) override {
        return YMEncodePreviewPng(preview_, png);
    }

private:
    YMPreview* preview_;  // owned; null when it could not be made
};

}  // namespace

std::unique_ptr<Preview> MakeProductionPreview(const YMJobParam& job, const YMPrintParam& print,
                                               std::int32_t bandWidth, std::int32_t& error) {
    error = 0;
    YMPreview* preview = CreateYMPreview(&job, &print, bandWidth);
    // A null record is still wrapped, so the page goes on; if the wrapper itself cannot be
    // allocated, the record is freed here because nothing else owns it.
    auto* stage = new (std::nothrow) YMPreviewStage(preview);
    if (stage == nullptr) {
        FreeYMPreview(preview);
        return nullptr;
    }
    return std::unique_ptr<Preview>(stage);
}

}  // namespace rasterprep
