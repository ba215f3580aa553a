// The two tables of the four-level error diffusion. The colour slots 0 to 5
// share one line (with lower large and medium thresholds where white is in
// use); the white slot 6 prints only full dots.
#include "builders.h"

namespace qzdata {

Bytes BuildBH13Table(bool withWhite) {
    BH13TableValues values;
    const BH13SlotLine colour = withWhite ? BH13SlotLine{640, 320, 0, 1023, 682, 341, 0, 388}
                                          : BH13SlotLine{682, 341, 0, 1023, 682, 341, 0, 388};
    for (std::size_t s = 0; s < 6; ++s) values.slots[s] = colour;
    values.slots[6] = {0, 0, 0, 1023, 1023, 1023, 0, 388};
    values.shared = {128, 80, 3, 5};
    return BH13TableFileBytes(values);
}

}  // namespace qzdata
