#include "firmware_testing/vfx_build.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "joblang/joblang.h"

namespace firmware::testing {
namespace {

// splitmix64: eight filler bytes a step, the same for a seed on every machine.
class Filler {
public:
    explicit Filler(std::uint64_t seed) : state_(seed) {}
    void Fill(std::uint8_t* out, std::size_t n) {
        while (n != 0) {
            std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
            z ^= z >> 31;
            const std::size_t step = std::min<std::size_t>(n, 8);
            for (std::size_t i = 0; i < step; ++i) out[i] = static_cast<std::uint8_t>(z >> (8 * i));
            out += step;
            n -= step;
        }
    }

private:
    std::uint64_t state_;
};

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t index, std::uint32_t value) {
    const std::size_t at = 4 * static_cast<std::size_t>(index);
    if (out.size() < at + 4) out.resize(at + 4, 0);
    joblang::PutBe32(out.data() + at, value);
}

}  // namespace

std::vector<std::uint8_t> BuildVfx(const VfxRecipe& recipe) {
    std::vector<std::uint8_t> out(kHeaderSize, 0);
    joblang::PutBe16(out.data() + vfx::kFormatOffset, recipe.format);
    for (std::size_t i = 0; i < recipe.modelCode.size() && i < vfx::kModelLength; ++i) {
        out[vfx::kModelOffset + i] = static_cast<std::uint8_t>(~static_cast<std::uint8_t>(recipe.modelCode[i]));
    }

    Filler filler(recipe.seed);
    std::size_t end = kHeaderSize;
    for (std::size_t c = 0; c < kComponentCount; ++c) {
        const FirmwareComponent& component = kFirmwareComponents[c];
        const std::size_t at = (end + kPartAlignment - 1) / kPartAlignment * kPartAlignment;
        const std::size_t size = recipe.partSizes[c];
        out.resize(at + size, 0);
        std::uint8_t tag[kPartTagSize] = {};
        std::memcpy(tag, kPartTagMark, 4);
        tag[4] = static_cast<std::uint8_t>(component.partId);
        joblang::PutBe32(tag + 8, recipe.versions[c]);
        const std::size_t tagged = std::min(size, kPartTagSize);
        std::memcpy(out.data() + at, tag, tagged);
        filler.Fill(out.data() + at + tagged, size - tagged);
        PutWord(out, component.versionWord, recipe.versions[c]);
        PutWord(out, component.offsetWord, static_cast<std::uint32_t>(at));
        PutWord(out, component.sizeWord, static_cast<std::uint32_t>(size));
        end = at + size;
    }

    const std::uint32_t areaOffset = recipe.areaOffset.value_or(kHeaderSize);
    const std::uint32_t areaLength = recipe.areaLength.value_or(static_cast<std::uint32_t>(end - kHeaderSize));
    PutWord(out, vfx::kAreaOffsetWord, areaOffset);
    PutWord(out, vfx::kAreaLengthWord, areaLength);
    std::uint32_t crcWord = 0;
    if (recipe.crcWord) {
        crcWord = *recipe.crcWord;
    } else if (const auto area = VfxBytesAt(out, areaOffset, areaLength)) {
        crcWord = std::uint32_t{Crc16Genibus(*area)} << 16;
    }
    PutWord(out, vfx::kCrcWord, crcWord);
    out.insert(out.end(), recipe.trailing.begin(), recipe.trailing.end());

    for (const auto& [index, value] : recipe.words) PutWord(out, index, value);
    for (const auto& [at, bytes] : recipe.bytes) {
        if (out.size() < at + bytes.size()) out.resize(at + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (recipe.fileSize) out.resize(*recipe.fileSize, 0);
    return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

}  // namespace firmware::testing
