// The two constructors the halftone engine calls: where each state takes its
// parameters from.
#include <new>
#include <string>
#include <string_view>

#include "bh13/bh13_state.h"
#include "colourfiles/data_file.h"
#include "envhelpers/envhelpers.h"

namespace rasterprep {

namespace {

// Longest path a table file may have (the 260-byte path fields of the
// print record, terminator included).
constexpr std::size_t kMaxPathChars = colourfile::kMaxPathBytes - 1;

constexpr std::string_view kColourOnlyTable = "QZK8n_HR_CO.ymbh";
constexpr std::string_view kWhiteTable = "QZK8n_HR_WCMYK.ymbh";

// The table file of that name in the printer-driver directory; empty when
// the path would be too long.
std::string DriverTablePath(std::string_view name) {
    std::string path = envhelpers::GetDriverDirA();
    path += name;
    return path.size() <= kMaxPathChars ? path : std::string();
}

BH13State* FromTableFile(std::string_view path, std::uint8_t doubleWidth, int width,
                         int splitChannel) {
    try {
        BH13Params params;
        if (path.empty() || !ReadBH13TableFile(path, params)) return nullptr;
        return MakeBH13State(params, BuiltInBH13Matrices(), doubleWidth, width, splitChannel);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

BH13State* CreateBH13v2State(int tableFromFile, const char* tablePath, std::uint8_t doubleWidth,
                             int width, int splitChannel) {
    if (tableFromFile == 0) {
        return MakeBH13State(BuiltInBH13Params(), BuiltInBH13Matrices(), doubleWidth, width,
                             splitChannel);
    }
    // A path without its terminator inside the field reads as empty.
    return FromTableFile(colourfile::BoundedPath(tablePath), doubleWidth, width, splitChannel);
}

// The table is chosen by the white block alone; the record's table fields
// are for one bit per dot only.
BH13State* CreateBH13v4State(int, const char*, std::uint8_t doubleWidth, int blockChannelFlag,
                             int width, int splitChannel) {
    try {
        const std::string path =
            DriverTablePath(blockChannelFlag != 0 ? kWhiteTable : kColourOnlyTable);
        return FromTableFile(path, doubleWidth, width, splitChannel);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace rasterprep
