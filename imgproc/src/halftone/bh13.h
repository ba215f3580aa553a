// The six-neighbour error diffusions (halftone types 2, 3 and 5) as the
// halftone engine calls them. The state is opaque here.
#pragma once

#include <cstdint>

namespace rasterprep {

struct BH13State;

// Null on failure (a table file that cannot be read, no memory).
BH13State* CreateBH13v2State(int tableFromFile, const char* tablePath, std::uint8_t doubleWidth,
                             int width, int splitChannel);
BH13State* CreateBH13v4State(int tableFromFile, const char* tablePath, std::uint8_t doubleWidth,
                             int blockChannelFlag, int width, int splitChannel);
void ResetBH13State(BH13State* state);
void FreeBH13State(BH13State* state);

// Channels first..last of one line; `spare` is not read.
void WriteErrdiff_From_BH13v2_InFF00(void* state, std::uint16_t** in, std::uint8_t** out, int width,
                                     int spare, int first, int last);
void WriteErrdiff_From_BH13v4_InFF00(void* state, std::uint16_t** in, std::uint8_t** out, int width,
                                     int spare, int first, int last);

}  // namespace rasterprep
