#include "printmode/print_mode.h"

#include <algorithm>
#include <span>

#include "printmode/print_mode_table.h"
#include "records/ink_kinds.h"

namespace rasterprep {
namespace {

// White amounts are percentages; the converter works on the 16-bit ink scale
// where 65280 (0xFF00) is full ink, so a percentage p of a mode whose capacity
// is C becomes p * 65280 / C.
constexpr std::int32_t kFullInk = 65280;

// The scaling is defined on signed 32-bit products with a division that
// truncates toward zero. The product is formed in 64 bits and wrapped to 32
// (modular since C++20), which gives the same result without signed overflow
// for out-of-range inputs.
std::int32_t ScaleToCapacity(std::int32_t percent, std::int32_t capacity) {
    const auto product = static_cast<std::int32_t>(static_cast<std::int64_t>(percent) * kFullInk);
    return product / capacity;
}

// The minimum whiteness index comes from the host as it stands; an index
// outside the table takes its first or last entry.
std::int32_t MinimumWhiteness(const YMWhiteParam& white) {
    const std::span<const std::int32_t> table =
        white.fastMode != 0 ? std::span<const std::int32_t>(kMinWhitenessFast)
                            : std::span<const std::int32_t>(kMinWhitenessNormal);
    const auto last = static_cast<std::int32_t>(table.size()) - 1;
    return table[static_cast<std::size_t>(std::clamp(white.minWhiteness, 0, last))];
}

struct LookupKeys {
    std::int32_t white;
    std::int32_t yMode;
    std::int32_t twoLayer;
    std::int32_t pause;
    std::int32_t passMode;
    std::int32_t maxWhite;
};

const PrintModeRow* FindRow(const LookupKeys& keys) {
    for (const PrintModeRow& row : kPrintModeTable) {
        if (row[kColWhiteKey] == -1) {
            break;
        }
        if (row[kColWhiteKey] == keys.white && row[kColYMode] == keys.yMode &&
            row[kColTwoLayerKey] == keys.twoLayer && row[kColPauseKey] == keys.pause &&
            row[kColPassMode] == keys.passMode && row[kColCapacity] >= keys.maxWhite) {
            return &row;
        }
    }
    return nullptr;
}

// One block of a table row: white codes (A, B), repeats, variant.
YMBlockDesc TableBlock(const PrintModeRow& row, int index) {
    const int base = kColFirstBlock + index * kPrintModeBlockStride;
    const std::int32_t codeA = row[static_cast<std::size_t>(base)];
    const std::int32_t codeB = row[static_cast<std::size_t>(base + 1)];
    YMBlockDesc block{};
    block.colorPresent = 0;
    if (codeA < 0) {
        block.whiteCodeA = -1;
        block.whiteCodeB = -1;
        block.whiteMode = 0;
    } else if (codeB < 0) {
        block.whiteCodeA = codeA;
        block.whiteCodeB = -1;
        block.whiteMode = 0;
    } else {
        block.whiteCodeA = codeA;
        block.whiteCodeB = codeB != codeA ? codeB : -1;
        block.whiteMode = 2;
    }
    block.layerRepeats = row[static_cast<std::size_t>(base + 2)];
    block.passVariant = row[static_cast<std::size_t>(base + 3)];
    return block;
}

constexpr YMBlockDesc kColorBlock{1, -1, -1, 0, 1, 0};
constexpr YMBlockDesc kFluidBlock{0, -1, -1, 0, 1, 0};

// The table blocks, a colour block after them, and the fluid block: at most
// three plus two.
constexpr int kMostPlannedBlocks = kPrintModeMaxTableBlocks + 2;

}  // namespace

std::int32_t YMSelectPrintMode(YMPrintParam& print, const YMJobParam& job,
                               PrintModeResult& out) {
    YMWhiteParam& white = print.white;
    const bool color = HasColorPlanes(job.inkSelect);

    LookupKeys keys{};
    keys.white = white.whiteUsed != 0 ? job.whiteBlocks : 0;
    keys.yMode = print.resolution.yMode;
    keys.twoLayer = (print.twoLayerWhite != 0 && keys.white != 0) ? 1 : 0;
    keys.pause = (keys.white != 0 && (print.whiteColorPause != 0 || !color)) ? 1 : 0;
    keys.passMode = white.passMode;
    keys.maxWhite = white.maxWhite;

    const PrintModeRow* row = FindRow(keys);
    if (row == nullptr) {
        return kErrNoPrintMode;
    }

    // Plan the blocks first: a plan the page cannot hold changes nothing.
    const std::int32_t tableBlocks = (*row)[kColBlockCount];
    std::array<YMBlockDesc, kMostPlannedBlocks> planned{};
    int count = 0;
    for (int i = 0; i < tableBlocks && i < kPrintModeMaxTableBlocks; ++i) {
        planned[static_cast<std::size_t>(count++)] = TableBlock(*row, i);
    }

    // The layer count is a byte: the three repeat columns summed, unused
    // blocks counting 0.
    auto layers = static_cast<std::uint8_t>(0);
    for (int i = 0; i < kPrintModeMaxTableBlocks; ++i) {
        const auto column =
            static_cast<std::size_t>(kColFirstBlock + i * kPrintModeBlockStride + 2);
        layers = static_cast<std::uint8_t>(layers + (*row)[column]);
    }

    if (keys.pause != 0 && color) {
        // White blocks first, then a separate colour block.
        planned[static_cast<std::size_t>(count++)] = kColorBlock;
        layers = static_cast<std::uint8_t>(layers + 1);
    } else if (keys.pause == 0 && color) {
        // The last block carries the colour along with its white.
        planned[static_cast<std::size_t>(count - 1)].colorPresent = 1;
    } else if (keys.pause == 0 && !color) {
        count = 0;
        layers = 0;
    }

    if (HasFinishingFluid(job.extraInk)) {
        planned[static_cast<std::size_t>(count++)] = kFluidBlock;
        layers = static_cast<std::uint8_t>(layers + 1);
    }

    if (count > kMaxGraphicsBlocks) {
        return kErrNoPrintMode;
    }

    const std::int32_t capacity = (*row)[kColCapacity];
    const std::int32_t minimumWhite = std::min(white.maxWhite, MinimumWhiteness(white));
    white.minWhiteScale = ScaleToCapacity(minimumWhite, capacity);
    white.whiteScale = ScaleToCapacity(white.maxWhite, capacity);
    white.chokeWhite = ScaleToCapacity(white.chokeWhite, capacity);
    white.whiteLevels = (*row)[kColWhiteLevels];
    white.whiteCapacity = capacity;

    out = PrintModeResult{};
    out.blockCount = count;
    std::copy_n(planned.begin(), count, out.blocks.begin());
    out.layerCount = layers;
    return 0;
}

}  // namespace rasterprep
