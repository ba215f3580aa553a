// Test fixture kit: a builder of print jobs that writes every command of the
// job language, in well-formed and in broken forms, and raster data raw,
// PackBits- or zlib-compressed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ympreader::testing {

using Bytes = std::vector<std::uint8_t>;

// PackBits: runs of 2 or more equal bytes as repeats, the rest as literals.
Bytes PackBits(std::span<const std::uint8_t> data);
// One zlib stream.
Bytes Deflate(std::span<const std::uint8_t> data);

// The graphics start payload, field by field.
struct GraphicsStartFields {
    std::uint8_t colour = 1;
    std::uint8_t whiteMode = 0;
    std::uint8_t passCode = 0;
    std::uint8_t repeats = 1;
    std::uint8_t packBits = 0;
    std::uint8_t direction = 1;
    std::uint16_t xDpi = 1200;
    std::uint16_t yDpi = 1200;
    std::uint8_t layerOption = 0;
    std::uint8_t pause = 0;
    std::uint8_t span = 0;
    std::uint8_t dotModes = 1;
    std::uint8_t passValue = 0;
    std::uint8_t layerTag = 0;

    std::array<std::uint8_t, 16> Payload() const;
};

enum class RasterForm { kRaw, kPackBits, kDeflate };

class JobBuilder {
public:
    JobBuilder& Zeros(std::size_t n);
    JobBuilder& Raw(std::span<const std::uint8_t> bytes);
    JobBuilder& Raw(std::string_view text);

    // The 32-byte start command.
    JobBuilder& Start(std::uint8_t ink = 0x10, std::uint8_t blocks = 1, std::uint8_t layers = 1,
                      std::uint8_t startCode = 0x0C, std::uint8_t jobType = 'P');
    // The 16-byte end command.
    JobBuilder& End();

    // A sharp command: header, payload and zero padding to 4 bytes. The
    // declared length defaults to the payload's.
    JobBuilder& Sharp(std::uint16_t code, std::span<const std::uint8_t> payload,
                      std::optional<std::uint32_t> declaredLength = std::nullopt);
    // A sharp command of `length` zero bytes.
    JobBuilder& SharpZeros(std::uint16_t code, std::uint32_t length);

    JobBuilder& Platen(std::uint16_t width, std::uint16_t height, std::int16_t x = 0,
                       std::int16_t y = 0, std::uint8_t byte0 = 1);
    JobBuilder& PrintCount(std::uint16_t copies);
    JobBuilder& JobComment(std::string_view text);
    JobBuilder& HeadMoveMode(std::uint8_t mode);
    JobBuilder& Compress(std::uint8_t mode);
    JobBuilder& JobName(std::string_view text);
    JobBuilder& WithRoll(std::uint8_t byte0, std::uint8_t byte1);
    JobBuilder& DriverSettings2(const std::array<std::uint8_t, 32>& payload);
    JobBuilder& DriverSettings(const std::array<std::uint8_t, 32>& payload);
    JobBuilder& DriverSettings3();
    JobBuilder& PlatenName(std::string_view bytes);
    JobBuilder& GraphicsStart(const GraphicsStartFields& fields);
    JobBuilder& GraphicsEnd();
    JobBuilder& LineFeed(std::uint16_t line);
    JobBuilder& FastMode(std::uint8_t flag);
    JobBuilder& PlatenHeight(std::uint8_t index);

    // A raster command: first dot column, then the data in the given form
    // (the compress command must say the same).
    JobBuilder& Raster(std::uint16_t code, std::uint16_t firstDot, std::span<const std::uint8_t> data,
                       RasterForm form = RasterForm::kRaw);
    // A raster command whose data are given already encoded (broken forms).
    JobBuilder& RasterEncoded(std::uint16_t code, std::uint16_t firstDot,
                              std::span<const std::uint8_t> encoded,
                              std::optional<std::uint32_t> declaredLength = std::nullopt);

    // Drops the last n bytes.
    JobBuilder& Cut(std::size_t n);

    std::size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// A colour job on a platen of width x height (1/600 inch) with one block.
JobBuilder MinimalJob(std::uint16_t width = 600, std::uint16_t height = 600, std::uint8_t ink = 0x10);

// Named well-formed sample jobs: every command, every raster form, white,
// fluid and several blocks. They seed the fuzz corpus.
std::vector<std::pair<std::string, Bytes>> SampleJobs();

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace ympreader::testing
