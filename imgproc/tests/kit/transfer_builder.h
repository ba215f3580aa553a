// Hand-made transfer files: every field takes any value, records can be cut
// short or carry other codes. Numbers are written big-endian and every
// record is padded with zeros to 4 bytes, as the writer does, unless a test
// says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace rasterprep::kit {

class TransferBuilder {
public:
    // The 16-byte header: "##", `code`, length 8, width, resolution, platen, zeros.
    explicit TransferBuilder(std::uint16_t width, std::uint16_t code = 0x0000,
                             std::uint8_t resolution = 0, std::uint8_t platen = 0);

    // An LF record (16 bytes) for `line`.
    TransferBuilder& LineFeed(std::uint16_t line, std::uint16_t code = 0x0056);
    // A mask record: head, `data`, padding. The length field is 4 + data
    // bytes unless given.
    TransferBuilder& Mask(std::uint16_t left, std::uint16_t right,
                          const std::vector<std::uint8_t>& data,
                          std::optional<std::uint32_t> length = std::nullopt,
                          std::uint16_t code = 0x0057);
    // An LF record and a raw mask record of `data` at `left` on a line of
    // `width` bytes.
    TransferBuilder& RawLine(std::uint16_t line, std::uint16_t width, std::uint16_t left,
                             const std::vector<std::uint8_t>& data);
    // Bytes as they stand.
    TransferBuilder& Append(const std::vector<std::uint8_t>& bytes);
    // Drops the last `count` bytes.
    TransferBuilder& Cut(std::size_t count);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    void Write(const std::filesystem::path& path) const;

private:
    void Pad();

    std::vector<std::uint8_t> bytes_;
};

}  // namespace rasterprep::kit
