// One colour through a saturation curve, the step of the saturation fold.
#pragma once

#include "lut/color_lut.h"

namespace rasterprep {

// The colour of bytes R, G, B (the low 8 bits of each) with its chroma moved
// by `curve`, on the quarter scale (0..1020). The curve is indexed by the
// colour's chroma relative to the most saturated colour of the same hue and
// lightness share, and gives the new relative chroma. Greys, and colours at
// least as saturated as that reference, come back as 4 R, 4 G, 4 B.
void YMAdjustChroma(int R, int G, int B, const ToneCurve& curve, int* R4, int* G4, int* B4);

}  // namespace rasterprep
