// Stand-in for the six-neighbour error diffusions until they are built:
// no state can be made, so an engine of types 2, 3 and 5 fails to open.
// Goes away (with its line in CMakeLists.txt) when the family lands.
#include "halftone/bh13.h"

namespace rasterprep {

BH13State* CreateBH13v2State(int, const char*, std::uint8_t, int, int) { return nullptr; }
BH13State* CreateBH13v4State(int, const char*, std::uint8_t, int, int, int) { return nullptr; }
void ResetBH13State(BH13State*) {}
void FreeBH13State(BH13State*) {}
void WriteErrdiff_From_BH13v2_InFF00(void*, std::uint16_t**, std::uint8_t**, int, int, int, int) {}
void WriteErrdiff_From_BH13v4_InFF00(void*, std::uint16_t**, std::uint8_t**, int, int, int, int) {}

}  // namespace rasterprep
