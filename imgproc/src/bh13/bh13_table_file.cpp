// The table file: eight text lines. Lines 1 to 7 hold the eight parameters of
// slots 0 to 6, line 8 the four shared values, each line as decimal numbers
// separated by commas. A line starting with '#' or ':' is passed over but
// still counts; what follows line 8 is not read.
#include <array>
#include <string>
#include <string_view>

#include "bh13/bh13_params.h"
#include "colourfiles/c_number.h"
#include "colourfiles/data_file.h"
#include "colourfiles/text_line_reader.h"

namespace rasterprep {

namespace {

// Lines are read in pieces of at most this many characters; a longer line
// goes on as the next piece, which counts as a line of its own.
constexpr std::size_t kLineRoom = 259;
constexpr int kTableLines = 8;

// Up to `count` comma-separated numbers from the start of `line`, read as
// "%d,%d,..." would: blanks may precede a number but not a comma. Reading
// stops at the first number or comma that is not there; the numbers not
// reached are 0, and whatever follows the last number is ignored.
template <std::size_t N>
std::array<std::int32_t, N> ReadNumbers(std::string_view line) {
    std::array<std::int32_t, N> numbers{};
    for (std::size_t k = 0; k < N; ++k) {
        std::size_t used = 0;
        numbers[k] = colourfile::ParseCInt(line, &used);
        if (used == 0) break;
        line.remove_prefix(used);
        if (line.empty() || line.front() != ',') break;
        line.remove_prefix(1);
    }
    return numbers;
}

// Values keep their low 16 bits (C++20 conversions wrap), shifts their low 8.
std::int16_t Low16(std::int32_t v) { return static_cast<std::int16_t>(v); }
std::uint8_t Low8(std::int32_t v) { return static_cast<std::uint8_t>(v); }

BH13SlotParams SlotLine(std::string_view line) {
    const auto n = ReadNumbers<8>(line);
    return BH13SlotParams{Low16(n[0]), Low16(n[1]), Low16(n[2]), Low16(n[3]),
                          Low16(n[4]), Low16(n[5]), Low16(n[6]), Low16(n[7])};
}

void SharedLine(std::string_view line, BH13Params& params) {
    const auto n = ReadNumbers<4>(line);
    params.thresholdBase = Low16(n[0]);
    params.noiseSplit = Low16(n[1]);
    params.shiftHigh = Low8(n[2]);
    params.shiftLow = Low8(n[3]);
}

}  // namespace

bool ReadBH13TableFile(std::string_view ansiPath, BH13Params& params) {
    colourfile::UniqueFile file = colourfile::OpenForReading(ansiPath);
    if (!file) return false;
    colourfile::TextLineReader reader(file.get(), kLineRoom);
    std::string line;
    for (int n = 0; n < kTableLines && reader.Next(line); ++n) {
        if (!line.empty() && (line.front() == '#' || line.front() == ':')) continue;
        if (n < static_cast<int>(kBH13Slots)) {
            params.slots[static_cast<std::size_t>(n)] = SlotLine(line);
        } else {
            SharedLine(line, params);
        }
    }
    return true;
}

}  // namespace rasterprep
