#include "converter/converter_stage.h"

#include <new>

#include "converter/colour_converter.h"
#include "converter/converter_codes.h"
#include "converter/separate_line.h"

namespace rasterprep {

namespace {

class ProductionColourConverter final : public ColourConverter {
public:
    explicit ProductionColourConverter(YMColorConverter* converter) : converter_(converter) {}
    ~ProductionColourConverter() override {
        if (converter_ != nullptr) CloseYMColorConverter(converter_);
    }
    ProductionColourConverter(const ProductionColourConverter&) = delete;
    ProductionColourConverter& operator=(const ProductionColourConverter&) = delete;

    std::int32_t RegisterTransparentRow(std::int32_t slice, const std::uint8_t* rgb) override {
        return YMSetTransparentLine(Converter(), slice, rgb);
    }

    std::int32_t ConvertLine(const LookupTable& table, const ColourLine& line,
                             LineRecord& out) override {
        return YMSeparateLine(table.Handle(), line.rgb, line.mask, line.special, line.width, out,
                              line.startOffset, line.binaryMode, Converter(), line.slice);
    }

    std::int32_t ApplyCalibration(LineRecord& line, std::int32_t width) override {
        // The line must hold the converter's ink planes and `width` samples.
        if (converter_ == nullptr || line.lines16 == nullptr || width > line.samples ||
            line.planes < converter_->channels) {
            return kErrConverterMissing;
        }
        return YMApplyCalibration(converter_->calibration.get(), line.lines16, width, 0);
    }

    std::int32_t RawCalibrate() const override {
        return converter_ != nullptr ? converter_->rawCalibrate : 0;
    }

    std::int32_t Release() override {
        const std::int32_t code = CloseYMColorConverter(Converter());
        converter_ = nullptr;
        return code;
    }

private:
    // Null once released; the pipeline answers that with its own codes.
    YMColorConverter* Converter() const { return converter_; }

    YMColorConverter* converter_;
};

}  // namespace

std::unique_ptr<ColourConverter> MakeProductionColourConverter(const ColourConverterConfig& config,
                                                               std::int32_t& error) {
    error = 0;
    if (config.print == nullptr) {
        error = kErrConverterMissing;
        return nullptr;
    }
    int code = 0;
    YMColorConverter* converter = OpenYMColorConverter(
        *config.print, config.channels, config.bandWidth, config.whiteOnly ? 1 : 0, &code);
    if (!IsUsableColorConverter(converter)) {
        error = code < 0 ? code : kErrConverterMissing;
        return nullptr;
    }
    std::unique_ptr<ColourConverter> stage(new (std::nothrow) ProductionColourConverter(converter));
    if (!stage) {
        CloseYMColorConverter(converter);
        error = kErrConverterMissing;
    }
    return stage;
}

}  // namespace rasterprep
