// The adjustments as identities: until the colour adjustments are built, the
// readers hand back the identity curve (entry i = 4 i) without reading a file
// and the passes keep the grid and the table's curves as they are.
#include "lut/foldins.h"

namespace rasterprep {

namespace {

ToneCurve IdentityCurve() {
    ToneCurve curve{};
    for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<std::uint16_t>(4 * i);
    return curve;
}

}  // namespace

std::unique_ptr<ToneCurve> ReadYMImproveFile(const char* /*path*/, int /*level*/, int* error) {
    if (error != nullptr) *error = 0;
    return std::make_unique<ToneCurve>(IdentityCurve());
}

std::int32_t ApplyYMContrast(YMColorLut* /*table*/, const ToneCurve& /*curve*/) { return 0; }

std::int32_t ReadYMChromaFile(ToneCurve& curve, int /*level*/) {
    curve = IdentityCurve();
    return 0;
}

void ApplyYMSaturation(std::uint16_t* /*grid*/, const ToneCurve& /*curve*/, int /*n*/) {}

void ApplyYMSaturationTwice(std::uint16_t* /*grid*/, const ToneCurve& /*curve*/, int /*n*/) {}

std::int32_t ApplyYMBrightness(YMColorLut* /*table*/, int /*level*/) { return 0; }

}  // namespace rasterprep
